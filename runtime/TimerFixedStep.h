#pragma once

#include "runtime/ITimer.h"

#include <cstdint>

// Clock that advances by exactly one step per tick while playing, so an exported frame takes
// one frame period whatever it costs to render.
class TimerFixedStep : public ITimer {
public:
    using ITimer::init;
    double getTime() override;
    bool setTime(double seconds) override;
    bool play() override;
    bool pause() override;
    // rate in steps per second; false for 0, which leaves the clock at time 0.
    virtual bool init(std::uint64_t rate);
    virtual bool tick();
    virtual std::uint64_t getCounter();

private:
    std::uint64_t counter = 0;
    std::uint64_t rate = 0;
};
