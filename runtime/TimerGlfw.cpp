#include "runtime/TimerGlfw.h"

#include <GLFW/glfw3.h>

#include <algorithm>

namespace {

// GLFW's timer holds 0 to about 584 years and ignores anything else (with an error), which
// would leave a later play running on from an unrelated time.
constexpr double kGlfwMaxTime = 18446744073.0;

} // namespace

bool TimerGlfw::init() {
    playing = false;
    storedTime = 0.0;
    return true;
}

double TimerGlfw::getTime() {
    return playing ? glfwGetTime() : storedTime;
}

// A time GLFW cannot hold (negative, not a number, too large) is taken as the nearest one it
// can, the way the other clocks clamp theirs, so pause and play stay continuous.
bool TimerGlfw::setTime(double seconds) {
    storedTime = seconds > 0.0 ? std::min(seconds, kGlfwMaxTime) : 0.0;
    glfwSetTime(storedTime);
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
