#pragma once

#include "runtime/ITimer.h"

class MusicPlayer;

// Clock that follows the music position; without a player it stands at 0.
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
    MusicPlayer* player = nullptr;
};
