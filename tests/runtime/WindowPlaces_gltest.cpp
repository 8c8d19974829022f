// Two runs of the player at a real window: a texture viewer or an object view moved in the
// first comes back at the same place in the second, and imgui.ini does not grow. A view opened
// over another does not hide it.
#include "tests/runtime/DebugWindowTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace {

using namespace std::chrono_literals;

using testsupport::countIn;
using testsupport::kActiveTab;
using testsupport::kActiveTitle;
using testsupport::kText;
using testsupport::slurp;
using testsupport::waitUntil;

// A new object view: 800 x 400 at (240, 10), centred at the top; one opened over it goes a
// title bar (19 pixels) and an item spacing (4) further down and right.
constexpr int kStep = 23;

class WindowPlaces : public testsupport::DebugWindowTest {
protected:
    // Starts the player and opens the resource tree's root view: F11, F10.
    void openRootView(int x, int y) {
        nlohmann::json script = testsupport::sessionScript(kWidth, kHeight, "places");
        // Long enough that the timeline, whose time shows the turns, never stops at the end.
        script["duration"] = 3600.0;
        ASSERT_NO_FATAL_FAILURE(launch(script));
        ASSERT_TRUE(waitUntil([&] { return shot().width == kWidth; }, 240s)) << output();
        // The frame loop turns (the parts are loaded, slowly on a loaded machine) before a key
        // is held for it.
        bool turning = false;
        for (int tries = 0; tries < 6 && !turning; ++tries)
            turning = turnsPass(1);
        ASSERT_TRUE(turning) << output();
        ASSERT_TRUE(holdKeyUntil(
            "F11", [&] { return debugViewShown(); }, 120s));
        ASSERT_TRUE(holdKeyUntil(
            "F10", [&] { return countIn(shot(), kActiveTab, x, y + 28, x + 800, y + 46) > 200; },
            120s))
            << "no root view at (" << x << ", " << y << ")";
    }
    // A click whose move, press and release reach the frame loop in turns of their own, then a
    // wait until `done` holds: on a loaded machine a quick click may fall within one turn.
    bool clickInTurns(int x, int y, const std::function<bool()>& done) {
        const std::string to = "mousemove --window " + std::to_string(window) + " ";
        const bool clicked = xdotool(to + std::to_string(x) + " " + std::to_string(y)) &&
                             turnsPass(1) && xdotool("mousedown 1") && turnsPass(1);
        xdotool("mouseup 1");
        return clicked && waitUntil(done, 80s) && turnsPass(1);
    }
    // Opens the view of the part "freedir" from the root view's "subgroups" tab: over the root
    // view, a step further down and right.
    void openPartView() {
        ASSERT_TRUE(clickInTurns(435, 47, [&] {
            return countIn(shot(), kText, 268, 160, 450, 330) > 300;
        })) << "no subgroups";
        ASSERT_TRUE(clickInTurns(293, 168, [&] {
            return countIn(shot(), kActiveTab, 248 + kStep, 38 + kStep, 312 + kStep, 56 + kStep) >
                   200;
        })) << "no window for the group \"freedir\" beside the root view";
    }
    // Starts the player and opens the viewer of the part "freedir"'s texture: the part's view,
    // its texture's entry and "show".
    void openViewer() {
        ASSERT_NO_FATAL_FAILURE(openRootView(240, 10));
        ASSERT_NO_FATAL_FAILURE(openPartView());
        ASSERT_TRUE(clickInTurns(293 + kStep, 84 + kStep, [&] {
            return countIn(shot(), kText, 268 + kStep, 95 + kStep, 450 + kStep, 160 + kStep) > 100;
        })) << "the texture's entry did not open";
        ASSERT_TRUE(clickInTurns(287 + kStep, 189 + kStep, [] { return true; }));
    }
    // Whether a focused window's title bar lies at (x, y), 880 pixels wide (or, `width`).
    bool titleAt(int x, int y, int width = 880) {
        return countIn(shot(), kActiveTitle, x + 2, y + 2, x + width, y + 17) > 2000;
    }
    // Drags a window by its title bar, grabbed at (x, y), by (dx, dy), until `moved` holds.
    // The frame loop takes each step in a turn of its own: a press seen in the same turn as the
    // first move would grab nothing, however slowly a loaded machine turns.
    bool drag(int x, int y, int dx, int dy, const std::function<bool()>& moved) {
        const std::string to = "mousemove --window " + std::to_string(window) + " ";
        auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
        bool done = xdotool(to + at(x, y) + " mousedown 1") && turnsPass(2) &&
                    xdotool(to + at(x + dx / 2, y + dy / 2)) && turnsPass(1) &&
                    xdotool(to + at(x + dx, y + dy)) && waitUntil(moved, 80s);
        xdotool("mouseup 1");
        return done;
    }
    void quit() {
        ASSERT_TRUE(holdKeyUntil(
            "Escape", [&] { return player->waitFor(0ms); }, 80s));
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
    ASSERT_TRUE(waitUntil([&] { return titleAt(60, 60); }, 80s)) << "no texture viewer";
    // Dragged by its title bar to (400, 300).
    ASSERT_TRUE(drag(150, 69, 340, 240, [&] { return titleAt(400, 300); }))
        << "the viewer did not follow the mouse";
    ASSERT_NO_FATAL_FAILURE(quit());
    const std::string first = ini();
    ASSERT_NE(viewerEntry().find("Pos=400,300"), std::string::npos) << first;

    ASSERT_NO_FATAL_FAILURE(openViewer());
    EXPECT_TRUE(waitUntil([&] { return titleAt(400, 300); }, 80s))
        << "the viewer did not come back at (400, 300)";
    ASSERT_NO_FATAL_FAILURE(quit());
    EXPECT_EQ(ini().size(), first.size()) << ini();
    EXPECT_NE(viewerEntry().find("Pos=400,300"), std::string::npos) << ini();
}

TEST_F(WindowPlaces, AMovedObjectViewComesBackAtItsPlaceAndANewOneLeavesItsTitleShown) {
    ASSERT_NO_FATAL_FAILURE(openRootView(240, 10));
    ASSERT_NO_FATAL_FAILURE(openPartView());
    // The root view's title bar stays in sight above the part's view: dragged from there to
    // (60, 230).
    ASSERT_TRUE(drag(640, 19, -180, 220, [&] { return titleAt(60, 230, 800); }))
        << "the root view did not follow the mouse";
    ASSERT_NO_FATAL_FAILURE(quit());
    ASSERT_NE(ini().find("[Window][view: root]\nPos=60,230\n"), std::string::npos) << ini();

    ASSERT_NO_FATAL_FAILURE(openRootView(60, 230));
    EXPECT_TRUE(titleAt(60, 230, 800));
    ASSERT_NO_FATAL_FAILURE(quit());
}
