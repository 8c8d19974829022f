// An authoring session at a real window: the demoplayer executable runs windowed on an X
// server of the test's own, mouse and keys come through xdotool, and what it shows is read
// back with xwd.
#include "tests/runtime/PlayerWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace {

using namespace std::chrono_literals;

using testsupport::Shot;
using testsupport::waitUntil;

constexpr int kWidth = 640;
constexpr int kHeight = 360;
// The timeline window at ImGui's default style and font (13 pixels high, 7 wide a glyph):
// 0.95 x 640 wide and 77 high at the bottom (title bar and two rows). Its first row ends with
// "start" (43 wide), "stop" (36) and the "still" box (58), 8 apart, inside an 8-pixel padding.
constexpr int kTimelineTop = kHeight - 77;
constexpr int kRowY = kTimelineTop + 19 + 8 + 9;
constexpr int kStopX = 608 - 8 - 58 - 8 - 18;
constexpr int kStartX = kStopX - 18 - 8 - 22;
// Colours ImGui's dark style draws opaque: a slider's grab and the active tab of a tab bar.
constexpr std::uint32_t kSliderGrab = 0x3d85e0;
constexpr std::uint32_t kActiveTab = 0x3369ad;

// Pixels above the timeline window that differ between two pictures.
int sceneDifference(const Shot& a, const Shot& b) {
    if (a.width != b.width || a.height != b.height || a.width < kWidth || a.height < kHeight)
        return -1;
    int n = 0;
    for (int y = 0; y < kTimelineTop - 2; ++y)
        for (int x = 0; x < kWidth; ++x)
            n += a.at(x, y) != b.at(x, y);
    return n;
}

// Pixels of one colour above the timeline window.
int sceneCount(const Shot& shot, std::uint32_t colour) {
    int n = 0;
    for (int y = 0; y < kTimelineTop - 2 && y < shot.height; ++y)
        for (int x = 0; x < kWidth && x < shot.width; ++x)
            n += shot.at(x, y) == colour;
    return n;
}

class PlayerSession : public testsupport::PlayerWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            launch(testsupport::sessionScript(kWidth, kHeight, "session test")));
    }

    // Whether the scene changes within the time given. Measured against a first picture rather
    // than over a fixed interval, it holds however slowly a loaded machine draws frames.
    bool movesWithin(std::chrono::milliseconds limit) {
        Shot first;
        return waitUntil(
            [&] {
                if (first.pixels.empty()) {
                    first = shot();
                    return false;
                }
                return sceneDifference(first, shot()) > 0;
            },
            limit);
    }
    // Whether the scene stays the same for a second.
    bool still() {
        const Shot a = shot();
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(250ms);
            if (sceneDifference(a, shot()) != 0)
                return false;
        }
        return true;
    }
};

} // namespace

TEST_F(PlayerSession, TimelineAndDebugViewsTakeMouseAndKeys) {
    ASSERT_TRUE(movesWithin(240s)) << "never played\n" << output();
    const Shot before = shot();
    ASSERT_EQ(before.width, kWidth);
    EXPECT_LT(sceneCount(before, kSliderGrab), 20) << "debug windows before F11";
    EXPECT_LT(sceneCount(before, kActiveTab), 20) << "resource tree before F10";

    ASSERT_TRUE(click(kStopX, kRowY));
    EXPECT_TRUE(waitUntil([&] { return still(); }, 40s)) << "\"stop\" did not stop the clock";
    // Stopped, the debug view still shows the effector's and the post-processing panel's
    // sliders, and hiding it leaves no trace of them.
    EXPECT_TRUE(holdKeyUntil(
        "F11", [&] { return sceneCount(shot(), kSliderGrab) > 300; }, 40s))
        << "no debug window after F11 while stopped";
    EXPECT_TRUE(holdKeyUntil(
        "F11", [&] { return sceneCount(shot(), kSliderGrab) < 20; }, 40s))
        << "debug windows left on screen after F11 while stopped";
    ASSERT_TRUE(click(kStartX, kRowY));
    EXPECT_TRUE(movesWithin(240s)) << "\"start\" did not play";

    EXPECT_TRUE(holdKeyUntil(
        "F11", [&] { return sceneCount(shot(), kSliderGrab) > 300; }, 40s))
        << "no debug window after F11";
    // The resource tree, with its tab bar.
    EXPECT_TRUE(holdKeyUntil(
        "F10", [&] { return sceneCount(shot(), kActiveTab) > 300; }, 40s))
        << "no resource tree after F10";

    ASSERT_TRUE(holdKeyUntil(
        "Escape", [&] { return player->waitFor(0ms); }, 80s))
        << "ESC did not end the run";
    EXPECT_EQ(player->exitCode(), 0) << output();
}
