/*
 * Keeps time as a step count divided by the rate, so time moves only by tick while playing or by
 * setTime.
 */
#include "runtime/TimerFixedStep.h"

#include <cmath>

bool TimerFixedStep::init(std::uint64_t newRate) {
    rate = newRate;
    counter = 0;
    return rate != 0;
}

double TimerFixedStep::getTime() {
    if (rate == 0)
        return 0.0;
    return static_cast<double>(counter) / static_cast<double>(rate);
}

bool TimerFixedStep::setTime(double seconds) {
    // Example: at rate 60, setTime(2.5) gives 150 steps and getTime 2.5, and a part step is
    // truncated. 18446744073709551616.0 is 2^64, the first value past the counter's range.
    const double steps = static_cast<double>(rate) * seconds;
    // Converting a negative, NaN or too large double to an unsigned integer is undefined.
    if (!(steps > 0.0))
        counter = 0;
    else if (steps >= 18446744073709551616.0)
        counter = UINT64_MAX;
    else
        counter = static_cast<std::uint64_t>(steps);
    return true;
}

bool TimerFixedStep::play() {
    playing = true;
    return true;
}

bool TimerFixedStep::pause() {
    playing = false;
    return true;
}

bool TimerFixedStep::tick() {
    if (playing)
        ++counter;
    return true;
}

std::uint64_t TimerFixedStep::getCounter() {
    return counter;
}
