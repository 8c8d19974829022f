#include "runtime/BASSPlayer.h"

#include "platform/music/Music.h"

#include <algorithm>
#include <iostream>

namespace {

void say(const std::string& message) {
    std::cout << message << std::endl;
}

struct FftSize {
    int size;
    std::uint32_t flag;
};
constexpr FftSize kFftSizes[] = {
    {256, music::kDataFFT256},     {512, music::kDataFFT512},   {1024, music::kDataFFT1024},
    {2048, music::kDataFFT2048},   {4096, music::kDataFFT4096}, {8192, music::kDataFFT8192},
    {16384, music::kDataFFT16384},
};

// Frames asked of the layer at once, so that a byte count always fits its request word.
constexpr int kMaxFramesPerRequest = 1 << 20;

} // namespace

BASSPlayer::~BASSPlayer() {
    if (initialised)
        shutdown();
}

bool BASSPlayer::init() {
    if ((music::getVersion() >> 16) != 0x0204) {
        say("incorrent BASS version!");
        return false;
    }
    if (!music::init(music::kDefaultDevice, 48000) && !music::init(music::kDefaultDevice, 44100)) {
        say("unable to init BASS.DLL!");
        return false;
    }
    if (!music::loadPlugin("opus"))
        say("warining: unable to load BASSOPUS");
    initialised = true;
    return true;
}

bool BASSPlayer::load(std::string file, bool decodeOnly) {
    std::uint32_t flags = music::kStreamPrescan;
    if (decodeOnly)
        flags |= music::kStreamDecode;
    // A stream loaded before would otherwise go on playing with no handle left to stop it.
    if (stream != 0) {
        music::streamFree(stream);
        playing = false;
        decodeBytePosition = 0;
    }
    soughtBytes = music::kNoPosition;
    stream = music::streamCreateFile(file, flags);
    if (stream == 0) {
        say("unable to load music: " + file);
        return false;
    }
    decode = decodeOnly;
    return true;
}

bool BASSPlayer::play() {
    if (stream == 0 || !music::play(stream, false))
        return false;
    playing = true;
    return true;
}

bool BASSPlayer::pause() {
    return stream != 0 && music::pause(stream);
}

bool BASSPlayer::stop() {
    if (stream == 0 || !music::stop(stream))
        return false;
    playing = false;
    decodeBytePosition = 0;
    return true;
}

// Always n interleaved stereo frames: the layer delivers 16-bit stereo whatever the file holds,
// and what it cannot deliver (the end of the stream) stays silent.
std::vector<short> BASSPlayer::getData(int frames) {
    if (stream == 0 || frames <= 0)
        return {};
    std::vector<short> samples(static_cast<size_t>(frames) * 2, 0);
    // In decode mode reading starts where the last call ended, whatever sought the stream in
    // between (the clock seeks it on pause), so the exported soundtrack has no gaps.
    if (decode)
        music::setPosition(stream, decodeBytePosition, music::kPosByte);
    for (int done = 0; done < frames;) {
        const int chunk = std::min(frames - done, kMaxFramesPerRequest);
        music::getData(stream, samples.data() + static_cast<size_t>(done) * 2,
                       static_cast<std::uint32_t>(chunk) * 4);
        done += chunk;
    }
    if (decode) {
        decodeBytePosition += static_cast<std::uint64_t>(frames) * 4;
        music::setPosition(stream, decodeBytePosition, music::kPosByte);
    }
    return samples;
}

std::vector<float> BASSPlayer::getFFT(int size) {
    if (stream == 0)
        return {};
    for (const FftSize& entry : kFftSizes) {
        if (entry.size != size)
            continue;
        std::vector<float> magnitudes(static_cast<size_t>(size / 2), 0.0f);
        music::getData(stream, magnitudes.data(), entry.flag | music::kDataFloat);
        return magnitudes;
    }
    return {};
}

double BASSPlayer::getPosition() {
    if (stream == 0)
        return 0.0;
    const std::uint64_t bytes = music::getPosition(stream, music::kPosByte);
    if (bytes == soughtBytes)
        return soughtSeconds;
    return music::bytesToSeconds(stream, bytes);
}

double BASSPlayer::getLength() {
    if (stream == 0)
        return 0.0;
    return music::bytesToSeconds(stream, music::getLength(stream, music::kPosByte));
}

bool BASSPlayer::setPosition(double seconds) {
    if (stream == 0)
        return false;
    const std::uint64_t bytes = music::secondsToBytes(stream, seconds);
    if (!music::setPosition(stream, bytes, music::kPosByte | music::kPosScan))
        return false;
    soughtBytes = music::kNoPosition;
    // Only a time inside the sample sought to stands for it (not a negative one, say).
    if (seconds >= music::bytesToSeconds(stream, bytes) &&
        seconds < music::bytesToSeconds(stream, bytes + 4)) {
        soughtSeconds = seconds;
        soughtBytes = bytes;
    }
    return true;
}

int BASSPlayer::getSampleRate() {
    if (stream == 0)
        return 0;
    music::StreamInfo info;
    music::getInfo(stream, info);
    return info.frequency;
}

bool BASSPlayer::shutdown() {
    if (playing && stream != 0)
        music::stop(stream);
    music::free();
    initialised = false;
    return true;
}
