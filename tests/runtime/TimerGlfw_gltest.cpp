#include "runtime/TimerGlfw.h"

#include "runtime/MusicPlayer.h"
#include "runtime/Timer.h"
#include "tests/support/GlContext.h"

#include <GLFW/glfw3.h>

#include <chrono>
#include <cmath>
#include <thread>

using TimerGlfwTest = GlTest;

TEST_F(TimerGlfwTest, PausedClockHoldsItsTimeAndPlayResumesFromIt) {
    TimerGlfw clock;
    ASSERT_TRUE(clock.init());
    clock.setTime(5.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(clock.getTime(), 5.0);

    // Upper bounds come from the clock around the calls: they hold however late a loaded
    // machine wakes up.
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point t) {
        return std::chrono::duration<double>(Clock::now() - t).count();
    };
    auto beforePlay = Clock::now();
    clock.play();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const double running = clock.getTime();
    EXPECT_GT(running, 5.02);
    EXPECT_LE(running, 5.0 + since(beforePlay));

    clock.pause();
    const double held = clock.getTime();
    EXPECT_GE(held, running);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(clock.getTime(), held);

    beforePlay = Clock::now();
    clock.play();
    const double resumed = clock.getTime();
    EXPECT_GE(resumed, held);
    EXPECT_LE(resumed, held + since(beforePlay));
}

TEST_F(TimerGlfwTest, TimesOutsideGlfwsRangeAreClampedSoPlayStaysContinuous) {
    struct Case {
        double set;
        double held;
    };
    const Case cases[] = {{-3.0, 0.0}, {std::nan(""), 0.0}, {1e300, 18446744073.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        TimerGlfw clock;
        clock.init();
        clock.setTime(40.0);
        clock.setTime(c.set);
        EXPECT_EQ(clock.getTime(), c.held);
        clock.play();
        // GLFW must have taken the time too, or play would run on from 40 s.
        EXPECT_GE(clock.getTime(), c.held);
        EXPECT_LT(clock.getTime(), c.held + 1.0);
    }
}

// The debug interface measures frames on GLFW's own timer: aligning on the music moves it too.
TEST_F(TimerGlfwTest, PauseInMusicModeMovesGlfwsOwnTime) {
    struct StillPlayer : MusicPlayer {
        bool pause() override { return true; }
        double getPosition() override { return 12.5; }
    } player;
    Timer timer;
    timer.init(&player, 60);
    timer.setMode(TimerModeMusic);
    glfwSetTime(3.0);
    timer.pause();
    EXPECT_NEAR(glfwGetTime(), 12.5, 0.05);
    timer.setMode(TimerModeGlfw);
    EXPECT_EQ(timer.getTime(), 12.5);
}
