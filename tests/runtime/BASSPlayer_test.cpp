#include "runtime/BASSPlayer.h"

#include "tests/support/TempDir.h"
#include "tests/support/Wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 24000; // 0.5 s

// Left sample of frame i; the right one is its negation, so swapped or dropped sides show.
std::int16_t ramp(int i) {
    return static_cast<std::int16_t>(1 + i % 1000);
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The silent output keeps real time, so a playing position is bounded by the real time around
// it: it moved at least from just after play to just before the read, and at most from just
// before play to just after the read. Positions are whole frames, hence one frame of slack.
// Bounds from the clock rather than the sleeps hold however late a loaded machine wakes up.
struct Stamps {
    Clock::time_point beforeStart, afterStart, beforeRead, afterRead;
    double least() const { return seconds(beforeRead - afterStart) - 1.0 / kRate; }
    double most() const { return seconds(afterRead - beforeStart) + 1.0 / kRate; }
};

class BASSPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A driver SDL does not have: the player must run on the silent output, even on a
        // machine with a sound card.
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        std::vector<std::int16_t> samples;
        for (int i = 0; i < kFrames; ++i) {
            samples.push_back(ramp(i));
            samples.push_back(static_cast<std::int16_t>(-ramp(i)));
        }
        wav = dir.file("ramp.wav");
        testsupport::writeWav(wav, kRate, 2, samples);
        ASSERT_TRUE(player.init());
    }

    // The ramp for a whole minute: no stall of a loaded machine reaches its end.
    std::string longRamp() {
        std::vector<std::int16_t> samples;
        for (int i = 0; i < 60 * kRate; ++i) {
            samples.push_back(ramp(i));
            samples.push_back(static_cast<std::int16_t>(-ramp(i)));
        }
        const std::string path = dir.file("long.wav");
        testsupport::writeWav(path, kRate, 2, samples);
        return path;
    }

    testsupport::TempDir dir;
    std::string wav;
    BASSPlayer player;
};

} // namespace

TEST_F(BASSPlayerTest, PositionRunsWhilePlayingAndHoldsWhilePaused) {
    ASSERT_TRUE(player.load(longRamp(), false));
    EXPECT_EQ(player.getPosition(), 0.0);
    EXPECT_EQ(player.getSampleRate(), kRate);
    EXPECT_FALSE(player.pause()) << "nothing plays yet";

    Stamps first;
    first.beforeStart = Clock::now();
    ASSERT_TRUE(player.play());
    first.afterStart = Clock::now();
    EXPECT_TRUE(player.isPlaying());
    sleepMs(40);
    first.beforeRead = Clock::now();
    const double running = player.getPosition();
    first.afterRead = Clock::now();
    EXPECT_GE(running, first.least());
    EXPECT_LE(running, first.most());
    EXPECT_GE(first.least(), 0.035) << "the sleep lasts at least 40 ms";

    ASSERT_TRUE(player.pause());
    const double held = player.getPosition();
    EXPECT_GE(held, running);
    sleepMs(30);
    EXPECT_EQ(player.getPosition(), held);

    // Playing on resumes from where the pause held.
    Stamps second;
    second.beforeStart = Clock::now();
    ASSERT_TRUE(player.play());
    second.afterStart = Clock::now();
    sleepMs(20);
    second.beforeRead = Clock::now();
    const double resumed = player.getPosition();
    second.afterRead = Clock::now();
    EXPECT_GE(resumed, held + second.least());
    EXPECT_LE(resumed, held + second.most());
}

TEST_F(BASSPlayerTest, PlaybackStopsAtTheEnd) {
    ASSERT_TRUE(player.load(wav, false));
    ASSERT_TRUE(player.setPosition(0.48));
    ASSERT_TRUE(player.play());
    sleepMs(40);
    EXPECT_DOUBLE_EQ(player.getPosition(), 0.5);
    EXPECT_FALSE(player.pause()) << "an ended stream no longer plays";
}

TEST_F(BASSPlayerTest, SeeksToWholeFramesWithinTheStream) {
    ASSERT_TRUE(player.load(wav, false));
    EXPECT_TRUE(player.setPosition(0.25));
    EXPECT_DOUBLE_EQ(player.getPosition(), 0.25);
    // 4800.48 frames: the stream rests on frame 4800, and its position reads as the time
    // asked for until it moves on.
    EXPECT_TRUE(player.setPosition(0.1000101));
    EXPECT_EQ(player.getData(1)[0], ramp(4800));
    EXPECT_EQ(player.getPosition(), 0.1000101);
    EXPECT_FALSE(player.setPosition(2.0)) << "beyond the end";
    EXPECT_EQ(player.getPosition(), 0.1000101);
    EXPECT_EQ(player.getData(1)[0], ramp(4800));
    EXPECT_TRUE(player.setPosition(-1.0));
    EXPECT_EQ(player.getPosition(), 0.0);

    // A seek while playing continues from the new place.
    ASSERT_TRUE(player.play());
    Stamps seek;
    seek.beforeStart = Clock::now();
    ASSERT_TRUE(player.setPosition(0.3));
    seek.afterStart = seek.beforeRead = Clock::now();
    const double after = player.getPosition();
    seek.afterRead = Clock::now();
    EXPECT_GE(after, 0.3);
    EXPECT_LE(after, 0.3 + seek.most());
}

TEST_F(BASSPlayerTest, DecodeStreamHandsOutConsecutiveStereoFrames) {
    ASSERT_TRUE(player.load(wav, true));
    EXPECT_FALSE(player.play()) << "a decode stream cannot play";
    EXPECT_FALSE(player.isPlaying());

    auto first = player.getData(1470);
    ASSERT_EQ(first.size(), 2940u);
    EXPECT_EQ(first[0], ramp(0));
    EXPECT_EQ(first[1], -ramp(0));
    EXPECT_EQ(first[2938], ramp(1469));
    EXPECT_DOUBLE_EQ(player.getPosition(), 5880.0 / 4 / kRate);

    // The clock seeks the stream on pause; the soundtrack still goes on without a gap.
    player.setPosition(0.3);
    auto second = player.getData(10);
    ASSERT_EQ(second.size(), 20u);
    EXPECT_EQ(second[0], ramp(1470));
    EXPECT_EQ(second[19], -ramp(1479));
    EXPECT_DOUBLE_EQ(player.getPosition(), 1480.0 / kRate);

    // stop starts the soundtrack over.
    EXPECT_TRUE(player.stop());
    EXPECT_EQ(player.getData(1)[0], ramp(0));
}

TEST_F(BASSPlayerTest, DecodeStreamZeroFillsPastTheEnd) {
    ASSERT_TRUE(player.load(wav, true));
    player.getData(kFrames - 100);
    auto tail = player.getData(300);
    ASSERT_EQ(tail.size(), 600u);
    EXPECT_EQ(tail[0], ramp(kFrames - 100));
    EXPECT_EQ(tail[199], -ramp(kFrames - 1));
    EXPECT_TRUE(std::all_of(tail.begin() + 200, tail.end(), [](short s) { return s == 0; }));
    auto after = player.getData(50);
    ASSERT_EQ(after.size(), 100u);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](short s) { return s == 0; }));
    EXPECT_TRUE(player.getData(0).empty());
    EXPECT_TRUE(player.getData(-5).empty());
}

TEST_F(BASSPlayerTest, AnyChannelCountIsDeliveredAsStereo) {
    struct Case {
        int channels;
        int rate;
    };
    for (const Case c : {Case{1, 44100}, Case{4, 22050}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels");
        std::vector<std::int16_t> samples;
        for (int i = 0; i < 200; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                samples.push_back(static_cast<std::int16_t>(ramp(i) * (ch + 1)));
        const std::string path = dir.file("ch" + std::to_string(c.channels) + ".wav");
        testsupport::writeWav(path, c.rate, c.channels, samples);
        ASSERT_TRUE(player.load(path, true));
        EXPECT_EQ(player.getSampleRate(), c.rate);
        auto data = player.getData(200);
        ASSERT_EQ(data.size(), 400u);
        for (int i : {0, 57, 199}) {
            EXPECT_EQ(data[i * 2], ramp(i));
            EXPECT_EQ(data[i * 2 + 1], c.channels == 1 ? ramp(i) : 2 * ramp(i));
        }
    }
}

TEST_F(BASSPlayerTest, FftGivesHalfTheSizeAndFindsTheTone) {
    // 750 Hz at half scale lies on bin 16 of a 1024-point FFT at 48 kHz.
    std::vector<std::int16_t> samples;
    for (int i = 0; i < kFrames; ++i) {
        const auto s =
            static_cast<std::int16_t>(16384 * std::sin(2.0 * std::numbers::pi * 750.0 * i / kRate));
        samples.push_back(s);
        samples.push_back(s);
    }
    const std::string tone = dir.file("tone.wav");
    testsupport::writeWav(tone, kRate, 2, samples);
    ASSERT_TRUE(player.load(tone, false));

    struct Case {
        int size;
        size_t floats;
    };
    const Case cases[] = {{256, 128},   {512, 256},   {1024, 512},   {2048, 1024},
                          {4096, 2048}, {8192, 4096}, {16384, 8192}, {1000, 0},
                          {128, 0},     {0, 0},       {-1024, 0},    {32768, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(player.getFFT(c.size).size(), c.floats) << "size " << c.size;

    auto spectrum = player.getFFT(1024);
    const auto peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
    EXPECT_EQ(peak, 16);
    EXPECT_NEAR(spectrum[16], 0.5, 0.05);
    EXPECT_LT(spectrum[100], 0.01);
}

TEST_F(BASSPlayerTest, MissingFileIsReportedAndLeavesNoStream) {
    const std::string missing = dir.file("nope.opus");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(player.load(missing, false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unable to load music: " + missing + "\n");
    EXPECT_EQ(player.getPosition(), 0.0);
    EXPECT_EQ(player.getSampleRate(), 0);
    EXPECT_FALSE(player.play());
    EXPECT_FALSE(player.setPosition(0.1));
    EXPECT_TRUE(player.getData(10).empty());
    EXPECT_TRUE(player.getFFT(512).empty());
}

TEST_F(BASSPlayerTest, OpusMadeByFfmpegPlaysAndDecodes) {
    const std::string opus = dir.file("tone.opus");
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i "
                                "'sine=frequency=440:duration=0.4:sample_rate=48000' -c:a libopus "
                                "-y '" +
                                opus + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    ASSERT_TRUE(player.load(opus, false));
    EXPECT_EQ(player.getSampleRate(), 48000);
    ASSERT_TRUE(player.play());
    sleepMs(30);
    EXPECT_GT(player.getPosition(), 0.02);

    ASSERT_TRUE(player.load(opus, true));
    auto data = player.getData(4800);
    ASSERT_EQ(data.size(), 9600u);
    const auto loudest = *std::max_element(data.begin(), data.end());
    EXPECT_GT(loudest, 1000) << "the tone is decoded";
    EXPECT_EQ(data[4000], data[4001]) << "mono decoded to both sides";
}

TEST(BASSPlayer, WithoutStreamEverythingAnswersEmpty) {
    BASSPlayer player;
    EXPECT_EQ(player.getPosition(), 0.0);
    EXPECT_EQ(player.getSampleRate(), 0);
    EXPECT_FALSE(player.play());
    EXPECT_FALSE(player.pause());
    EXPECT_FALSE(player.stop());
    EXPECT_TRUE(player.getData(10).empty());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(player.load(DEMO_SOURCE_DIR "/CMakeLists.txt", false)) << "not initialised";
    testing::internal::GetCapturedStdout();
}
