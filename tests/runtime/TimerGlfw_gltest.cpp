#include "runtime/TimerGlfw.h"

#include "tests/support/GlContext.h"

#include <chrono>
#include <thread>

using TimerGlfwTest = GlTest;

TEST_F(TimerGlfwTest, PausedClockHoldsItsTimeAndPlayResumesFromIt) {
    TimerGlfw clock;
    ASSERT_TRUE(clock.init());
    clock.setTime(5.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(clock.getTime(), 5.0);

    clock.play();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const double running = clock.getTime();
    EXPECT_GT(running, 5.02);
    EXPECT_LT(running, 6.0);

    clock.pause();
    const double held = clock.getTime();
    EXPECT_GE(held, running);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(clock.getTime(), held);

    clock.play();
    const double resumed = clock.getTime();
    EXPECT_GE(resumed, held);
    EXPECT_LT(resumed, held + 0.01);
}
