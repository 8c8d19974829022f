#pragma once

#include "runtime/MusicPlayer.h"

#include <cstdint>
#include <string>
#include <vector>

// The soundtrack played through the music layer in platform/music.
class BASSPlayer : public MusicPlayer {
public:
    BASSPlayer() = default;
    ~BASSPlayer() override;
    BASSPlayer(const BASSPlayer&) = delete;
    BASSPlayer& operator=(const BASSPlayer&) = delete;

    bool init() override;
    bool load(std::string file, bool decode) override;
    bool play() override;
    bool pause() override;
    bool stop() override;
    std::vector<short> getData(int frames) override;
    std::vector<float> getFFT(int size) override;
    double getPosition() override;
    double getLength() override;
    bool setPosition(double seconds) override;
    int getSampleRate() override;
    bool shutdown() override;

private:
    std::uint32_t stream = 0;
    // Bytes handed out by getData in decode mode.
    std::uint64_t decodeBytePosition = 0;
    // A seek lands on the whole sample at or before the time asked for. While the stream stays
    // on that sample its position reads as the time asked for, so a clock set to a row's time
    // reads that row and not a sample before it.
    double soughtSeconds = 0.0;
    std::uint64_t soughtBytes = UINT64_MAX;
};

extern BASSPlayer musicPlayer;
