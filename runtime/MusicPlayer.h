#pragma once

#include <string>
#include <vector>

// Interface of the soundtrack: playback, position and sample access. The base answers as a
// player without any music: false, 0, 0.0 or an empty vector.
class MusicPlayer {
public:
    virtual ~MusicPlayer() = default;

    virtual bool init();
    virtual bool load(std::string file, bool decode);
    virtual bool play();
    virtual bool pause();
    virtual bool stop();
    virtual bool isPlaying();
    // frames interleaved 16-bit stereo frames (2 * frames samples).
    virtual std::vector<short> getData(int frames);
    // size / 2 magnitudes for a size of 256 to 16384 (powers of two), else empty.
    virtual std::vector<float> getFFT(int size);
    virtual double getPosition();
    // Length of the music in seconds; 0.0 without any.
    virtual double getLength();
    virtual bool setPosition(double seconds);
    virtual int getSampleRate();
    virtual bool shutdown();

protected:
    bool initialised = false;
    bool playing = false;
    // The stream was opened for decoding only (video export).
    bool decode = false;
};
