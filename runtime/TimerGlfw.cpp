#include "runtime/TimerGlfw.h"

#include <GLFW/glfw3.h>

bool TimerGlfw::init() {
    playing = false;
    storedTime = 0.0;
    return true;
}

double TimerGlfw::getTime() {
    return playing ? glfwGetTime() : storedTime;
}

bool TimerGlfw::setTime(double seconds) {
    storedTime = seconds;
    glfwSetTime(seconds);
    return true;
}

// Playing a running clock sets GLFW's time back to the stored one, as callers expect.
bool TimerGlfw::play() {
    setTime(storedTime);
    playing = true;
    return true;
}

bool TimerGlfw::pause() {
    if (playing)
        storedTime = glfwGetTime();
    playing = false;
    return true;
}
