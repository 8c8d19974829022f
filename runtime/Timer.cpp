/*
 * Puts a GLFW clock, a music clock and a fixed-step clock behind one ITimer. getTime answers from
 * the clock the mode selects, while setTime, play and pause go to all three, so a mode change
 * after a pause resumes at the same time. init must run first; before it getTime reads 0 and the
 * other calls return false.
 */
#include "runtime/Timer.h"

#include "runtime/TimerFixedStep.h"
#include "runtime/TimerGlfw.h"
#include "runtime/TimerMusic.h"

#include <algorithm>
#include <stdexcept>

Timer::Timer() = default;
Timer::~Timer() = default;

bool Timer::init(MusicPlayer* player, int fps) {
    glfwClock = std::make_unique<TimerGlfw>();
    musicClock = std::make_unique<TimerMusic>();
    fixedClock = std::make_unique<TimerFixedStep>();
    glfwClock->init();
    musicClock->init(player);
    // A negative fps is taken as 0, which the fixed-step clock refuses, keeping it at time 0.
    fixedClock->init(static_cast<std::uint64_t>(std::max(fps, 0)));
    // All three clocks start paused until play is called.
    fixedClock->pause();
    musicClock->pause();
    glfwClock->pause();
    return true;
}

// Before init there are no clocks: the time stands at 0 and changes are refused.
double Timer::getTime() {
    switch (mode) {
    case TimerModeGlfw:
        return glfwClock ? glfwClock->getTime() : 0.0;
    case TimerModeMusic:
        return musicClock ? musicClock->getTime() : 0.0;
    case TimerModeFixedStep:
        return fixedClock ? fixedClock->getTime() : 0.0;
    default:
        throw std::runtime_error("unknown timer!");
    }
}

bool Timer::setTime(double seconds) {
    // init creates the three clocks together, so testing the fixed one stands for all of them.
    if (!fixedClock)
        return false;
    fixedClock->setTime(seconds);
    musicClock->setTime(seconds);
    glfwClock->setTime(seconds);
    return true;
}

bool Timer::play() {
    if (!fixedClock)
        return false;
    fixedClock->play();
    musicClock->play();
    glfwClock->play();
    return true;
}

bool Timer::pause() {
    if (!fixedClock) {
        // Before init, a bad mode still throws, as in getTime.
        if (mode < TimerModeGlfw || mode > TimerModeFixedStep)
            throw std::runtime_error("unknown timer!");
        return false;
    }
    fixedClock->pause();
    musicClock->pause();
    glfwClock->pause();
    // Align the other clocks on the selected one, so a later change of mode continues from the
    // same moment and the music is sought to the clock's time.
    switch (mode) {
    case TimerModeGlfw: {
        const double t = glfwClock->getTime();
        musicClock->setTime(t);
        fixedClock->setTime(t);
        break;
    }
    case TimerModeMusic: {
        const double t = musicClock->getTime();
        fixedClock->setTime(t);
        glfwClock->setTime(t);
        break;
    }
    case TimerModeFixedStep: {
        const double t = fixedClock->getTime();
        musicClock->setTime(t);
        glfwClock->setTime(t);
        break;
    }
    default:
        throw std::runtime_error("unknown timer!");
    }
    return true;
}

bool Timer::tick() {
    // Only the fixed-step clock counts ticks; the other two follow real or music time.
    return fixedClock ? fixedClock->tick() : false;
}

bool Timer::setMode(int newMode) {
    mode = newMode;
    return true;
}

int Timer::getMode() {
    return mode;
}
