#pragma once

// The debug interface at a real player window of 1280x720: what ImGui's default font and style
// put where, and waits measured in turns of the player's frame loop.
#include "tests/runtime/PlayerWindow.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Opaque colours of ImGui's dark style: a slider's grab, the active tab of a tab bar, the title
// bar of the focused window, text.
constexpr std::uint32_t kSliderGrab = 0x3d85e0;
constexpr std::uint32_t kActiveTab = 0x3369ad;
constexpr std::uint32_t kActiveTitle = 0x294a7a;
constexpr std::uint32_t kText = 0xffffff;

// Pixels of one colour inside a rectangle of the picture.
inline int countIn(const Shot& shot, std::uint32_t colour, int left, int top, int right,
                   int bottom) {
    int n = 0;
    for (int y = top; y < bottom && y < shot.height; ++y)
        for (int x = left; x < right && x < shot.width; ++x)
            n += shot.at(x, y) == colour;
    return n;
}

class DebugWindowTest : public PlayerWindowTest {
protected:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    DebugWindowTest() : PlayerWindowTest("1280x720x24") {}

    // A tap of 10 ms, far shorter than a frame. Give the window the keyboard once first
    // (focus()): focusing it for each key would make X send focus events, and ImGui forgets the
    // keys held whenever the window loses the focus.
    bool tap(const std::string& key) {
        return xdotool("keydown " + key + " sleep 0.01 keyup " + key);
    }
    bool focus() { return xdotool("windowfocus --sync " + std::to_string(window)); }
    // Whether the debug windows (the effector's and the panels' sliders) are on screen.
    bool debugViewShown() { return countIn(shot(), kSliderGrab, 0, 0, kWidth, kHeight - 80) > 300; }
    // Whether `n` turns of the frame loop pass, each seen as a change of the timeline's time.
    bool turnsPass(int n) {
        using namespace std::chrono_literals;
        auto timeText = [](const Shot& s) {
            std::vector<std::uint32_t> pixels;
            for (int y = 670; y < 690 && y < s.height; ++y)
                for (int x = 440; x < 600 && x < s.width; ++x)
                    pixels.push_back(s.at(x, y));
            return pixels;
        };
        for (int i = 0; i < n; ++i) {
            const auto before = timeText(shot());
            if (!waitUntil([&] { return timeText(shot()) != before; }, 80s))
                return false;
        }
        return true;
    }
    // A click, and turns enough for the next press to be a new one.
    bool clickAndSettle(int x, int y) { return click(x, y) && turnsPass(2); }
    // A click, then a wait until `done` holds.
    bool clickUntil(int x, int y, const std::function<bool()>& done) {
        using namespace std::chrono_literals;
        return click(x, y) && waitUntil(done, 80s) && turnsPass(1);
    }
};

} // namespace testsupport
