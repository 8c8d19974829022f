/*
 * Tests the fixed-step clock, the music clock and the mode-switching Timer against a player whose
 * position moves only when a test sets it. The fixed-step clock counts whole steps of 1/fps, moves
 * only on ticks while playing, and clamps times it cannot count. The music clock passes play,
 * pause and seeks to the player and keeps its playing flag from the player's answers. Timer passes
 * calls to the clock of the selected mode; pausing aligns the other clocks on that one, and an
 * unknown mode throws on use.
 */
#include "runtime/MusicPlayer.h"
#include "runtime/Timer.h"
#include "runtime/TimerFixedStep.h"
#include "runtime/TimerMusic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A player whose position moves only when set, recording what the clocks ask of it.
class FakePlayer : public MusicPlayer {
public:
    // Read by getPosition and overwritten only by setPosition, so a music clock stands still until
    // a test moves it.
    double position = 0.0;
    // The answers play and pause give, so a test can make the player refuse either.
    bool acceptPlay = true;
    bool acceptPause = true;
    // Every seek a clock makes, in order; the last entry is where the music was last sought to.
    std::vector<double> positionsSet;
    int plays = 0;

    // Counts every call, accepted or not, and sets the inherited playing flag to the same answer
    // it returns.
    bool play() override {
        ++plays;
        playing = acceptPlay;
        return acceptPlay;
    }
    // Only answers: the flag set by play is left as it was.
    bool pause() override { return acceptPause; }
    double getPosition() override { return position; }
    bool setPosition(double seconds) override {
        positionsSet.push_back(seconds);
        position = seconds;
        return true;
    }
};

} // namespace

TEST(TimerFixedStep, AdvancesOneStepPerTickOnlyWhilePlaying) {
    struct Case {
        std::uint64_t fps;
        double start;
        int ticks;
        double expected; // after the ticks while playing
    };
    // 60 fps from 1.0: 30 steps of 1/60 give 1.5. At 30 fps 0.05 is 1.5 steps, truncated to one
    // step, 1/30, and no ticks follow.
    const Case cases[] = {
        {60, 1.0, 30, 1.5},
        {30, 1.0, 30, 2.0},
        {30, 0.05, 0, 1.0 / 30.0}, // truncated to the step below
        {25, 0.0, 1, 0.04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + " fps from " + std::to_string(c.start));
        TimerFixedStep clock;
        ASSERT_TRUE(clock.init(c.fps));
        clock.setTime(c.start);
        // Read back rather than taken from the case, since setTime may truncate the start (third
        // case).
        const double atStart = clock.getTime();
        for (int i = 0; i < 10; ++i)
            clock.tick();
        EXPECT_DOUBLE_EQ(clock.getTime(), atStart) << "paused ticks must not move it";
        clock.play();
        for (int i = 0; i < c.ticks; ++i)
            clock.tick();
        EXPECT_DOUBLE_EQ(clock.getTime(), c.expected);
    }
}

// Below zero and NaN clamp to counter 0; a time beyond the counter's range clamps to its maximum.
TEST(TimerFixedStep, OutOfRangeTimesClampInsteadOfOverflowing) {
    TimerFixedStep clock;
    clock.init(60);
    clock.setTime(-2.5);
    EXPECT_EQ(clock.getCounter(), 0u);
    clock.setTime(std::nan(""));
    EXPECT_EQ(clock.getCounter(), 0u);
    clock.setTime(1e300);
    EXPECT_EQ(clock.getCounter(), std::numeric_limits<std::uint64_t>::max());

    // An fps of 0 fails init, and setTime then leaves the time at 0 instead of dividing by a zero
    // rate.
    TimerFixedStep noRate;
    EXPECT_FALSE(noRate.init(0));
    noRate.setTime(3.0);
    EXPECT_EQ(noRate.getTime(), 0.0);
}

// Every call fails without a player and the time stays 0.
TEST(TimerMusic, WithoutPlayerStandsStillAndRefuses) {
    TimerMusic clock;
    EXPECT_FALSE(clock.init(nullptr));
    EXPECT_EQ(clock.getTime(), 0.0);
    EXPECT_FALSE(clock.play());
    EXPECT_FALSE(clock.pause());
    EXPECT_FALSE(clock.setTime(1.0));
    EXPECT_FALSE(clock.isPlaying());
}

TEST(TimerMusic, PlayingFlagFollowsThePlayersAnswers) {
    FakePlayer player;
    TimerMusic clock;
    ASSERT_TRUE(clock.init(&player));
    player.acceptPlay = false;
    EXPECT_FALSE(clock.play());
    EXPECT_FALSE(clock.isPlaying());
    player.acceptPlay = true;
    EXPECT_TRUE(clock.play());
    EXPECT_TRUE(clock.isPlaying());
    player.acceptPause = false;
    EXPECT_FALSE(clock.pause());
    EXPECT_TRUE(clock.isPlaying()) << "a refused pause leaves the flag";
    player.acceptPause = true;
    EXPECT_TRUE(clock.pause());
    EXPECT_FALSE(clock.isPlaying());
}

// Each of 100 readings must be k/25 within a few ulps, so the time may not drift from the count of
// ticks.
TEST(Timer, FixedStepModeAdvancesExactlyOneFramePerTick) {
    FakePlayer player;
    Timer timer;
    ASSERT_TRUE(timer.init(&player, 25));
    timer.setMode(TimerModeFixedStep);
    timer.setTime(0.0);
    timer.play();
    for (int k = 1; k <= 100; ++k) {
        timer.tick();
        ASSERT_DOUBLE_EQ(timer.getTime(), k / 25.0);
    }
}

// In music mode setTime seeks the player exactly and play reaches it once.
TEST(Timer, SetTimeAndPlayReachTheMusic) {
    FakePlayer player;
    Timer timer;
    timer.init(&player, 60);
    timer.setMode(TimerModeMusic);
    timer.setTime(7.25);
    EXPECT_EQ(player.position, 7.25);
    EXPECT_DOUBLE_EQ(timer.getTime(), 7.25);
    timer.play();
    EXPECT_EQ(player.plays, 1);
}

TEST(Timer, PauseAlignsTheOtherClocksOnTheSelectedOne) {
    // Music mode: the fixed-step and GLFW clocks take the music position.
    {
        FakePlayer player;
        Timer timer;
        timer.init(&player, 60);
        timer.setMode(TimerModeMusic);
        player.position = 12.5;
        timer.pause();
        timer.setMode(TimerModeFixedStep);
        EXPECT_DOUBLE_EQ(timer.getTime(), 12.5);
        timer.setMode(TimerModeGlfw);
        EXPECT_DOUBLE_EQ(timer.getTime(), 12.5);
    }
    // Fixed-step mode: the music is sought to the step time, which lies on a step.
    {
        FakePlayer player;
        Timer timer;
        timer.init(&player, 30);
        timer.setMode(TimerModeFixedStep);
        timer.setTime(2.05);
        timer.play();
        for (int i = 0; i < 3; ++i)
            timer.tick();
        timer.pause();
        // 2.05 at 30 fps is 61.5 steps, truncated to 61; three ticks make 64, so 64/30 ≈ 2.1333.
        const double expected = (61 + 3) / 30.0;
        EXPECT_DOUBLE_EQ(timer.getTime(), expected);
        ASSERT_FALSE(player.positionsSet.empty());
        EXPECT_DOUBLE_EQ(player.positionsSet.back(), expected);
        timer.setMode(TimerModeGlfw);
        EXPECT_DOUBLE_EQ(timer.getTime(), expected);
        // A tick while paused, made in GLFW mode, must leave the fixed-step time unchanged.
        timer.tick();
        timer.setMode(TimerModeFixedStep);
        EXPECT_DOUBLE_EQ(timer.getTime(), expected) << "paused: ticks do not count";
    }
}

// setMode stores any int and reports success; the failure shows only on use, as a runtime_error.
TEST(Timer, UnknownModeThrows) {
    FakePlayer player;
    Timer timer;
    timer.init(&player, 60);
    for (int mode : {3, -1}) {
        EXPECT_TRUE(timer.setMode(mode));
        EXPECT_EQ(timer.getMode(), mode);
        try {
            timer.getTime();
            ADD_FAILURE() << "getTime accepted mode " << mode;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "unknown timer!");
        }
        EXPECT_THROW(timer.pause(), std::runtime_error);
    }
}

// A default Timer is in GLFW mode, reads 0 and refuses every call until init.
TEST(Timer, BeforeInitStandsAtZero) {
    Timer timer;
    EXPECT_EQ(timer.getMode(), TimerModeGlfw);
    EXPECT_EQ(timer.getTime(), 0.0);
    EXPECT_FALSE(timer.setTime(1.0));
    EXPECT_FALSE(timer.play());
    EXPECT_FALSE(timer.pause());
    EXPECT_FALSE(timer.tick());
}
