#include "platform/music/Music.h"

#include "tests/support/TempDir.h"
#include "tests/support/Wav.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

// One second of 48 kHz stereo; the layer is initialised on the output SDL_AUDIODRIVER names.
class MusicLayerTest : public ::testing::Test {
protected:
    void start(const char* driver) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        ASSERT_TRUE(music::init(music::kDefaultDevice, 48000));
        testsupport::writeWav(wav, 48000, 2, std::vector<std::int16_t>(96000, 100));
        stream = music::streamCreateFile(wav, music::kStreamPrescan);
        ASSERT_NE(stream, 0u);
    }
    void TearDown() override { music::free(); }

    double seconds() {
        return music::bytesToSeconds(stream, music::getPosition(stream, music::kPosByte));
    }

    testsupport::TempDir dir;
    std::string wav = dir.file("flat.wav");
    music::Stream stream = 0;
};

} // namespace

// SDL's dummy driver consumes samples in real time: the device path, without a sound card.
TEST_F(MusicLayerTest, DeviceOutputAdvancesWhilePlayingAndHoldsWhilePaused) {
    start("dummy");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(music::play(stream, false));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    const double running = seconds();
    // In real time, not faster: measured against the time that passed, which a loaded machine
    // may stretch well past the sleep.
    const std::chrono::duration<double> passed = std::chrono::steady_clock::now() - started;
    EXPECT_GT(running, 0.0);
    EXPECT_LT(running, passed.count() + 0.4);
    ASSERT_TRUE(music::pause(stream));
    const double held = seconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(seconds(), held);
    EXPECT_TRUE(music::setPosition(stream, 4 * 24000, music::kPosByte));
    EXPECT_DOUBLE_EQ(seconds(), 0.5);
}

TEST_F(MusicLayerTest, RefusesWhatItCannotServe) {
    start("no-such-driver");
    EXPECT_FALSE(music::init(music::kDefaultDevice, 48000)) << "already initialised";

    short buffer[64] = {};
    EXPECT_EQ(music::getData(stream, buffer, music::kDataFloat | 64), -1);
    EXPECT_EQ(music::getData(stream, buffer, 0x80000007u), -1);
    EXPECT_EQ(music::getData(stream, buffer, 128), 128);
    EXPECT_EQ(music::getData(stream + 1000, buffer, 128), -1);

    struct Case {
        double seconds;
        std::uint64_t bytes;
    };
    for (const Case c : {Case{-3.0, 0}, Case{NAN, 0}, Case{0.5, 96000}, Case{1e-9, 0}})
        EXPECT_EQ(music::secondsToBytes(stream, c.seconds), c.bytes) << c.seconds;

    music::StreamInfo info;
    ASSERT_TRUE(music::getInfo(stream, info));
    EXPECT_EQ(info.frequency, 48000);
    EXPECT_EQ(info.channels, 2);

    // Freeing the layer frees its streams; their handles are not given out again.
    ASSERT_TRUE(music::free());
    EXPECT_EQ(music::getPosition(stream, music::kPosByte), music::kNoPosition);
    EXPECT_EQ(music::streamCreateFile(wav, 0), 0u) << "not initialised";
    ASSERT_TRUE(music::init(music::kNoSoundDevice, 44100));
    const music::Stream again = music::streamCreateFile(wav, 0);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, stream);
}

TEST(MusicLayer, OpusIsAvailable) {
    EXPECT_TRUE(music::loadPlugin("opus"));
}
