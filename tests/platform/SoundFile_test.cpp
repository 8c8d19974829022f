#include "platform/music/SoundFile.h"

#include "tests/support/TempDir.h"
#include "tests/support/Wav.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000; // one that Opus takes

// Writes interleaved stereo samples of [-1, 1] (or beyond, for float files) in the given format.
void writeSound(const std::string& path, int format, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // Float files keep what is over full scale; integer files get it clipped.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    ASSERT_EQ(sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / 2)),
              static_cast<sf_count_t>(samples.size() / 2));
    sf_close(file);
}

// One second of a 440 Hz sine of the given peak on both sides.
std::vector<float> sine(double peak) {
    std::vector<float> samples;
    for (int i = 0; i < kRate; ++i) {
        const auto v = static_cast<float>(peak * std::sin(2 * std::numbers::pi * 440 * i / kRate));
        samples.insert(samples.end(), {v, v});
    }
    return samples;
}

struct Level {
    double peak = 0; // in 16-bit steps
    double rms = 0;
};

template <typename T> Level levelOf(const std::vector<T>& samples, double scale) {
    Level level;
    double sum = 0;
    for (T s : samples) {
        level.peak = std::max(level.peak, std::abs(s * scale));
        sum += double(s) * scale * double(s) * scale;
    }
    level.rms = std::sqrt(sum / double(samples.size()));
    return level;
}

double dB(double ratio) {
    return 20 * std::log10(ratio);
}

} // namespace

// Every file plays at its own level: a mix 20 dB below full scale stays there, lossy or not.
TEST(SoundFile, QuietFilesKeepTheirPeakAndMeanLevel) {
    struct Case {
        const char* name;
        int format;
        double peakTolerance; // dB
        double rmsTolerance;
    };
    const Case cases[] = {
        {"quiet16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.01, 0.01},
        {"quietFloat.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.01, 0.01},
        {"quiet.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.5, 0.2},
        {"quiet.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 0.5, 0.2},
    };
    testsupport::TempDir dir;
    const std::vector<float> source = sine(0.1);
    const Level want = levelOf(source, 32768.0);
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        writeSound(path, c.format, source);
        music::DecodedSound sound;
        ASSERT_TRUE(music::decodeSoundFile(path, sound)) << c.name;
        EXPECT_EQ(sound.fileChannels, 2);
        const Level got = levelOf(sound.samples, 1.0);
        EXPECT_NEAR(dB(got.peak / want.peak), 0.0, c.peakTolerance) << c.name;
        EXPECT_NEAR(dB(got.rms / want.rms), 0.0, c.rmsTolerance) << c.name;
    }
}

TEST(SoundFile, SixteenBitSamplesComeBackUnchanged) {
    const std::vector<std::int16_t> values = {0, 1, -1, 2, 12345, -12345, 32767, -32768};
    testsupport::TempDir dir;
    const std::string path = dir.file("exact.wav");
    testsupport::writeWav(path, kRate, 2, values);
    music::DecodedSound sound;
    ASSERT_TRUE(music::decodeSoundFile(path, sound));
    EXPECT_EQ(sound.samples, values);
}

// A float file over full scale clips at the 16-bit limits, without being scaled down or
// wrapping round to the other sign.
TEST(SoundFile, FloatOverFullScaleClips) {
    testsupport::TempDir dir;
    const std::string path = dir.file("loud.wav");
    const std::vector<float> source = sine(1.5);
    writeSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, source);
    music::DecodedSound sound;
    ASSERT_TRUE(music::decodeSoundFile(path, sound));
    ASSERT_EQ(sound.samples.size(), source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        const double want = std::clamp(std::round(source[i] * 32768.0), -32768.0, 32767.0);
        ASSERT_NEAR(sound.samples[i], want, 1.0) << "sample " << i << " of " << source[i];
    }
}
