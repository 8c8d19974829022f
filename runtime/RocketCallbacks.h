#pragma once

#include "runtime/sync/Rocket.h"

#include <cstdint>

class ITimer;
class MusicPlayer;
class Timeline;

// What the play-state callbacks move: the clock, the timeline and the music. Not owned.
struct RocketContext {
    ITimer* timer = nullptr;
    Timeline* timeline = nullptr;
    MusicPlayer* player = nullptr;
};

// Play, pause and seek from the sync editor and the timeline window's buttons, carried to the
// clock, the music and the timeline state.
struct RocketCallbacks : sync::Rocket::Callbacks {
    explicit RocketCallbacks(RocketContext* context) : context(context) {}

    bool setPlaying(bool playing) override;
    bool isPlaying() override { return playing; }
    bool setRow(std::uint32_t row, double rowsPerSecond) override;
    // Asks the frame loop for one more drawn frame, so a stopped timeline shows the new keys.
    bool keysChanged() override;

    bool playing = true;
    RocketContext* context;
};

extern RocketContext rocketContext;
extern RocketCallbacks rocketCallbacks;
