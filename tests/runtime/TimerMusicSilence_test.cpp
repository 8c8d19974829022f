// The music clock past the end of the music: real time, in silence.
#include "runtime/BASSPlayer.h"
#include "runtime/MusicPlayer.h"
#include "runtime/TimerMusic.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wav.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A 2 s piece of music whose position moves only when the test sets it; it stops at its end.
class EndingPlayer : public MusicPlayer {
public:
    double position = 0.0;
    int plays = 0;

    bool play() override {
        ++plays;
        sounding = position < getLength();
        return true;
    }
    bool pause() override {
        const bool was = sounding;
        sounding = false;
        return was;
    }
    double getPosition() override { return position; }
    double getLength() override { return 2.0; }
    bool setPosition(double seconds) override {
        if (seconds > getLength())
            return false;
        position = seconds;
        return true;
    }
    bool sounding = false;
};

} // namespace

TEST(TimerMusicSilence, RunsOnInRealTimePastTheEndAndHoldsWhilePaused) {
    EndingPlayer player;
    TimerMusic clock;
    clock.init(&player);
    clock.play();
    player.position = 1.5;
    EXPECT_DOUBLE_EQ(clock.getTime(), 1.5);
    player.position = 2.0; // the music ended
    player.sounding = false;
    // Upper bounds come from the clock around the reads: they hold however late a loaded
    // machine wakes up.
    const auto beforeEnd = Clock::now();
    const double atEnd = clock.getTime();
    EXPECT_GE(atEnd, 2.0);
    std::this_thread::sleep_for(100ms);
    const double later = clock.getTime();
    EXPECT_GE(later, atEnd + 0.09);
    EXPECT_LE(later, atEnd + seconds(Clock::now() - beforeEnd));

    EXPECT_TRUE(clock.pause());
    EXPECT_FALSE(clock.isPlaying());
    const double held = clock.getTime();
    EXPECT_GE(held, later);
    std::this_thread::sleep_for(50ms);
    EXPECT_DOUBLE_EQ(clock.getTime(), held);

    const auto beforePlay = Clock::now();
    EXPECT_TRUE(clock.play());
    std::this_thread::sleep_for(50ms);
    const double resumed = clock.getTime();
    EXPECT_GE(resumed, held + 0.04);
    EXPECT_LE(resumed, held + seconds(Clock::now() - beforePlay));
}

TEST(TimerMusicSilence, SetTimeMovesBetweenSilenceAndMusic) {
    EndingPlayer player;
    TimerMusic clock;
    clock.init(&player);

    // Paused: a time past the end is held there, with the music waiting at its end.
    EXPECT_TRUE(clock.setTime(3.5));
    EXPECT_DOUBLE_EQ(clock.getTime(), 3.5);
    EXPECT_DOUBLE_EQ(player.position, 2.0);

    // Back into the music while playing: the music, stopped at its end, plays again.
    clock.play();
    EXPECT_EQ(player.plays, 0) << "nothing to play past the end";
    EXPECT_TRUE(clock.setTime(0.5));
    EXPECT_EQ(player.plays, 1);
    EXPECT_TRUE(player.sounding);
    EXPECT_DOUBLE_EQ(clock.getTime(), 0.5);
}

TEST(TimerMusicSilence, APausedClockAtTheEndStandsStill) {
    EndingPlayer player;
    TimerMusic clock;
    clock.init(&player);
    player.position = 2.0;
    std::this_thread::sleep_for(20ms);
    EXPECT_DOUBLE_EQ(clock.getTime(), 2.0);
}

// The same with a real quarter-second stream on the silent output.
TEST(TimerMusicSilence, GoesOnPastTheEndOfARealStream) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testsupport::TempDir dir;
    const std::string wav = dir.file("short.wav");
    testsupport::writeWav(wav, 48000, 2, std::vector<std::int16_t>(12000 * 2, 0));
    BASSPlayer player;
    ASSERT_TRUE(player.init());
    ASSERT_TRUE(player.load(wav, false));
    EXPECT_DOUBLE_EQ(player.getLength(), 0.25);
    TimerMusic clock;
    clock.init(&player);
    clock.setTime(0.0);
    const auto beforePlay = Clock::now();
    clock.play();
    std::this_thread::sleep_for(150ms);
    // Within the stream the clock is the music's, never ahead of real time (one frame of
    // slack: positions are whole frames).
    const double early = clock.getTime();
    EXPECT_LE(early, seconds(Clock::now() - beforePlay) + 1.0 / 48000);
    // Read every few milliseconds, as the frame loop does, until a fifth of a second after the
    // first reading past the end; a stall of the machine only makes the readings late.
    std::optional<Clock::time_point> pastEnd;
    const auto deadline = Clock::now() + 10s;
    while ((!pastEnd || Clock::now() - *pastEnd < 200ms) && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        const double t = clock.getTime();
        if (!pastEnd && t >= 0.25)
            pastEnd = Clock::now();
    }
    ASSERT_TRUE(pastEnd) << "the clock never passed the end of the stream";
    EXPECT_GE(clock.getTime(), 0.4);
    player.shutdown();
}
