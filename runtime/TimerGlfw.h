#pragma once

#include "runtime/ITimer.h"

// Clock on GLFW's process-wide timer; holds its own time while paused.
class TimerGlfw : public ITimer {
public:
    bool init() override;
    double getTime() override;
    bool setTime(double seconds) override;
    bool play() override;
    bool pause() override;

private:
    double storedTime = 0.0;
};
