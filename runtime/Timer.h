#pragma once

#include "runtime/ITimer.h"

#include <memory>

class MusicPlayer;
class TimerGlfw;
class TimerMusic;
class TimerFixedStep;

// Which clock the composite Timer answers with.
enum TimerMode { TimerModeGlfw = 0, TimerModeMusic = 1, TimerModeFixedStep = 2 };

// The demo clock: GLFW time, music position or fixed steps, as the mode selects. Play, pause
// and setTime reach all three, and pause aligns the other two on the selected one.
class Timer : public ITimer {
public:
    Timer();
    ~Timer() override;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    using ITimer::init;
    // Throws std::runtime_error "unknown timer!" for a mode outside TimerMode.
    double getTime() override;
    bool setTime(double seconds) override;
    bool play() override;
    // Throws std::runtime_error "unknown timer!" for a mode outside TimerMode.
    bool pause() override;
    // player is not owned; fps is the fixed-step rate.
    virtual bool init(MusicPlayer* player, int fps);
    virtual bool tick();
    // Not validated: a bad mode shows at the next getTime or pause.
    virtual bool setMode(int mode);
    virtual int getMode();

private:
    std::unique_ptr<TimerGlfw> glfwClock;
    std::unique_ptr<TimerMusic> musicClock;
    std::unique_ptr<TimerFixedStep> fixedClock;
    int mode = TimerModeGlfw;
};

extern Timer demoTimer;
