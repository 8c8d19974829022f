#pragma once

#include "runtime/ITimer.h"

#include <chrono>

class MusicPlayer;

// Clock that follows the music position; without a player it stands at 0. Past the end of the
// music it goes on in real time, in silence, until it is set back into the music.
class TimerMusic : public ITimer {
public:
    using ITimer::init;
    double getTime() override;
    bool setTime(double seconds) override;
    bool play() override;
    bool pause() override;
    // player is not owned; false for a null player.
    virtual bool init(MusicPlayer* player);

private:
    using Clock = std::chrono::steady_clock;

    // The time past the end: silenceFrom, plus the real time since silenceStart while playing.
    double silenceTime() const;

    MusicPlayer* player = nullptr;
    bool pastEnd = false;
    double silenceFrom = 0.0;
    Clock::time_point silenceStart;
};
