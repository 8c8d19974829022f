/*
 * Drives a real DemoWindow through GLFW. The fixture starts GLFW once per suite and sets up a
 * 320x180 windowed 16:9 window asking for a 4.5 core context before each test, then destroys it
 * after each test. One test opens the window and checks its context, user pointer, centring on the
 * primary monitor's work area and letterbox after a resize. The other asks for a context that
 * cannot exist and expects open to report failure.
 */
#include "runtime/DemoWindow.h"
#include "tests/support/WaitUntil.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <chrono>

namespace {

// Opens real windows, so it keeps GLFW to itself instead of sharing the GlTest context.
class DemoWindowOpen : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(glfwInit()); }
    static void TearDownTestSuite() { glfwTerminate(); }
    void SetUp() override {
        // GLFW hints are global, so resetting them first keeps the version 9 hint of the failing
        // test out of the next test.
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        window.width = 320;
        window.height = 180;
        window.redBits = window.greenBits = window.blueBits = 8;
        window.windowed = true;
        window.vsync = false;
        window.aspect = 16.0 / 9.0;
    }
    void TearDown() override { window.destroy(); }

    // Waits for the framebuffer-size callback to report the given width. The X server, shared
    // with other tests, may answer late on a loaded machine.
    bool waitForFramebufferWidth(int width) {
        return testsupport::waitUntil(
            [&] {
                // Pumping events lets the framebuffer-size callback run; this call already blocks
                // up to 10 ms, so waitUntil is given no extra interval.
                glfwWaitEventsTimeout(0.01);
                return window.getRect().z == width;
            },
            std::chrono::seconds(60), std::chrono::milliseconds(0));
    }

    DemoWindow window;
};

} // namespace

TEST_F(DemoWindowOpen, OpensCentredWithTheRequestedSizeAndFollowsResizes) {
    // open returns false on success.
    ASSERT_FALSE(window.open("demo window test"));
    ASSERT_NE(window.getHandle(), nullptr);
    EXPECT_EQ(glfwGetCurrentContext(), window.getHandle());
    EXPECT_EQ(glfwGetWindowUserPointer(window.getHandle()), &window);
    EXPECT_EQ(window.getRect(), glm::ivec4(0, 0, 320, 180));
    EXPECT_EQ(window.getViewport(), glm::ivec4(0, 0, 320, 180));
    EXPECT_EQ(window.viewportSizeAtOpen, glm::ivec2(320, 180));

    int x = -1, y = -1, areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    glfwGetMonitorWorkarea(glfwGetPrimaryMonitor(), &areaX, &areaY, &areaW, &areaH);
    // The window may be placed after open returns, so the x position is polled until it reaches
    // the centre.
    testsupport::waitUntil(
        [&] {
            glfwPollEvents();
            glfwGetWindowPos(window.getHandle(), &x, &y);
            return x == areaX + (areaW - 320) / 2;
        },
        std::chrono::seconds(60), std::chrono::milliseconds(10));
    EXPECT_EQ(x, areaX + (areaW - 320) / 2);
    EXPECT_EQ(y, areaY + (areaH - 180) / 2);

    // A wider framebuffer keeps the letterbox of 16:9; the size at open stays.
    glfwSetWindowSize(window.getHandle(), 640 + 160, 360);
    // 800x360 is wider than 16:9, so the letterbox is 360*16/9 = 640 wide with (800-640)/2 = 80 on
    // the left, twice the 320x180 size at open.
    ASSERT_TRUE(waitForFramebufferWidth(800));
    EXPECT_EQ(window.getViewport(), glm::ivec4(80, 0, 640, 360));
    EXPECT_EQ(window.viewportSizeAtOpen, glm::ivec2(320, 180));
    EXPECT_EQ(window.getViewportScale(), glm::vec2(2.0f, 2.0f));
}

TEST_F(DemoWindowOpen, ReportsAWindowThatCannotBeCreatedAsTrue) {
    // No context of major version 9 can be made, so window creation fails; the error callback is
    // cleared so that failure goes through no callback.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 9);
    glfwSetErrorCallback(nullptr);
    EXPECT_TRUE(window.open("no such context"));
    EXPECT_EQ(window.getHandle(), nullptr);
}
