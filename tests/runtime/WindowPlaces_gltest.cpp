// Two runs of the player at a real window: a texture viewer moved in the first comes back at
// the same place in the second, and imgui.ini does not grow.
#include "tests/runtime/DebugWindowTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

using testsupport::countIn;
using testsupport::kActiveTab;
using testsupport::kActiveTitle;
using testsupport::kText;
using testsupport::slurp;
using testsupport::waitUntil;

class WindowPlaces : public testsupport::DebugWindowTest {
protected:
    // Starts the player and opens the viewer of the part "freedir"'s texture: F11, F10, the
    // resource tree's "subgroups" tab, the group "freedir", its texture's entry and "show".
    void openViewer() {
        ASSERT_NO_FATAL_FAILURE(launch(testsupport::sessionScript(kWidth, kHeight, "places")));
        ASSERT_TRUE(waitUntil([&] { return shot().width == kWidth; }, 60s)) << output();
        ASSERT_TRUE(holdKeyUntil(
            "F11", [&] { return debugViewShown(); }, 10s));
        ASSERT_TRUE(holdKeyUntil(
            "F10", [&] { return countIn(shot(), kActiveTab, 240, 38, 1040, 56) > 200; }, 10s));
        ASSERT_TRUE(clickUntil(435, 47, [&] {
            return countIn(shot(), kText, 268, 160, 450, 330) > 300;
        })) << "no subgroups";
        ASSERT_TRUE(clickUntil(293, 168, [&] {
            return countIn(shot(), kActiveTab, 248, 38, 312, 56) > 200;
        })) << "no window for the group \"freedir\"";
        ASSERT_TRUE(clickUntil(293, 84, [&] {
            return countIn(shot(), kText, 268, 95, 450, 160) > 100;
        })) << "the texture's entry did not open";
        ASSERT_TRUE(click(287, 189));
    }
    // Whether a focused window's title bar lies at (x, y), 880 pixels wide.
    bool titleAt(int x, int y) {
        return countIn(shot(), kActiveTitle, x + 2, y + 2, x + 880, y + 17) > 2000;
    }
    void quit() {
        ASSERT_TRUE(holdKeyUntil(
            "Escape", [&] { return player->waitFor(0ms); }, 20s));
        EXPECT_EQ(player->exitCode(), 0) << output();
    }
    std::string ini() { return slurp((folder() / "imgui.ini").string()); }
    // The lines of imgui.ini's entry for the texture viewer.
    std::string viewerEntry() {
        const std::string text = ini();
        const std::size_t at = text.find("[Window][texture: texture##");
        return at == std::string::npos ? std::string()
                                       : text.substr(at, text.find("\n\n", at) - at);
    }
};

} // namespace

TEST_F(WindowPlaces, AMovedViewerComesBackAtItsPlace) {
    ASSERT_NO_FATAL_FAILURE(openViewer());
    // A new window: at ImGui's first place, (60, 60).
    ASSERT_TRUE(waitUntil([&] { return titleAt(60, 60); }, 20s)) << "no texture viewer";
    // Dragged by its title bar to (400, 300). The frame loop takes each step in a turn of its
    // own: a press seen in the same turn as the first move would grab nothing, however slowly a
    // loaded machine turns.
    const std::string to = "mousemove --window " + std::to_string(window);
    ASSERT_TRUE(xdotool(to + " 150 69 mousedown 1"));
    ASSERT_TRUE(turnsPass(2));
    ASSERT_TRUE(xdotool(to + " 300 180"));
    ASSERT_TRUE(turnsPass(1));
    ASSERT_TRUE(xdotool(to + " 490 309"));
    const bool moved = waitUntil([&] { return titleAt(400, 300); }, 20s);
    xdotool("mouseup 1");
    ASSERT_TRUE(moved) << "the viewer did not follow the mouse";
    ASSERT_NO_FATAL_FAILURE(quit());
    const std::string first = ini();
    ASSERT_NE(viewerEntry().find("Pos=400,300"), std::string::npos) << first;

    ASSERT_NO_FATAL_FAILURE(openViewer());
    EXPECT_TRUE(waitUntil([&] { return titleAt(400, 300); }, 20s))
        << "the viewer did not come back at (400, 300)";
    ASSERT_NO_FATAL_FAILURE(quit());
    EXPECT_EQ(ini().size(), first.size()) << ini();
    EXPECT_NE(viewerEntry().find("Pos=400,300"), std::string::npos) << ini();
}
