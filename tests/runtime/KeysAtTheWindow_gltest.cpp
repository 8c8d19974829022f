// Keys at a real player window running at a few frames a second (the sample production at
// 1280x720 on a software renderer): taps much shorter than a frame still count, typed text
// arrives whole in the shader editor, and ESC there leaves the editor instead of quitting.
#include "tests/runtime/PlayerWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

using testsupport::Shot;
using testsupport::slurp;
using testsupport::waitUntil;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Opaque colours of ImGui's dark style: a slider's grab and the active tab of a tab bar.
constexpr std::uint32_t kSliderGrab = 0x3d85e0;
constexpr std::uint32_t kActiveTab = 0x3369ad;

// Pixels of one colour inside a rectangle of the picture.
int countIn(const Shot& shot, std::uint32_t colour, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom && y < shot.height; ++y)
        for (int x = left; x < right && x < shot.width; ++x)
            n += shot.at(x, y) == colour;
    return n;
}

class KeysAtTheWindow : public testsupport::PlayerWindowTest {
protected:
    KeysAtTheWindow() : PlayerWindowTest("1280x720x24") {}

    void SetUp() override {
        nlohmann::json script = testsupport::sessionScript(kWidth, kHeight, "keys test");
        // Long enough that the timeline never stops at the end while the test types.
        script["duration"] = 3600.0;
        // The shader editor saves into the production's shaders: a copy of its own.
        ASSERT_NO_FATAL_FAILURE(launch(script, {"shaders"}));
    }

    // A tap of 10 ms, far shorter than a frame. The window has the keyboard focus from the
    // start: focusing it again for each key would make X send focus events, and ImGui forgets
    // the keys held whenever the window loses the focus.
    bool tap(const std::string& key) {
        return xdotool("keydown " + key + " sleep 0.01 keyup " + key);
    }
    // Whether the debug windows (the effector's and the panels' sliders) are on screen.
    bool debugViewShown() { return countIn(shot(), kSliderGrab, 0, 0, kWidth, kHeight - 80) > 300; }
    // Whether `n` turns of the frame loop pass, each seen as a change of the timeline's time.
    bool turnsPass(int n) {
        for (int i = 0; i < n; ++i) {
            const Shot before = shot();
            auto timeText = [](const Shot& s) {
                std::vector<std::uint32_t> pixels;
                for (int y = 670; y < 690 && y < s.height; ++y)
                    for (int x = 440; x < 600 && x < s.width; ++x)
                        pixels.push_back(s.at(x, y));
                return pixels;
            };
            if (!waitUntil([&] { return timeText(shot()) != timeText(before); }, 20s))
                return false;
        }
        return true;
    }
    // A click, and turns enough for the next press to be a new one.
    bool clickAndSettle(int x, int y) { return click(x, y) && turnsPass(2); }
    bool clickUntil(int x, int y, const std::function<bool()>& done) {
        return click(x, y) && waitUntil(done, 20s) && turnsPass(1);
    }
    std::string shaderFile() { return slurp((folder() / "shaders/parts/metaballs.frag").string()); }
};

} // namespace

TEST_F(KeysAtTheWindow, ShortTapsCountAndEscapeLeavesTheShaderEditor) {
    ASSERT_TRUE(waitUntil([&] { return shot().width == kWidth; }, 60s)) << output();
    ASSERT_TRUE(xdotool("windowfocus --sync " + std::to_string(window)));
    // Every tap of F11 turns the debug view over.
    for (int i = 0; i < 4; ++i) {
        const bool shownBefore = debugViewShown();
        ASSERT_TRUE(tap("F11"));
        ASSERT_TRUE(waitUntil([&] { return debugViewShown() != shownBefore; }, 10s))
            << "F11 tap " << i + 1 << " was lost\n"
            << output();
    }
    ASSERT_FALSE(debugViewShown());
    ASSERT_TRUE(tap("F11"));
    ASSERT_TRUE(waitUntil([&] { return debugViewShown(); }, 10s));

    // The resource tree's "subgroups" tab, the part "metaballs", its "postfx stages" tab, the
    // stage "raymarcher", its "fragment shader" and the editor of that shader. ImGui's default
    // font and style place them; the group windows open at the top centre.
    ASSERT_TRUE(tap("F10"));
    ASSERT_TRUE(
        waitUntil([&] { return countIn(shot(), kActiveTab, 240, 38, 1040, 56) > 200; }, 10s))
        << "F10 tap lost";
    constexpr std::uint32_t kText = 0xffffff;
    ASSERT_TRUE(clickUntil(435, 47, [&] {
        return countIn(shot(), kText, 268, 160, 450, 330) > 300;
    })) << "no subgroups";
    ASSERT_TRUE(clickUntil(300, 202, [&] {
        return countIn(shot(), kActiveTab, 248, 38, 340, 56) > 200;
    })) << "no window for the group \"metaballs\"";
    ASSERT_TRUE(clickUntil(394, 47, [&] { return countIn(shot(), kText, 268, 95, 420, 125) == 0; }))
        << "no postfx stages";
    constexpr std::uint32_t kActiveTitle = 0x294a7a;
    ASSERT_TRUE(clickUntil(300, 84, [&] {
        return countIn(shot(), kText, 290, 128, 400, 142) > 30;
    })) << "the stage's entry did not open";
    ASSERT_TRUE(clickUntil(340, 152, [&] {
        return countIn(shot(), kText, 380, 178, 570, 194) > 50;
    })) << "the stage's \"fragment shader\" entry did not open";
    // "open editor": the editor window comes at ImGui's first place for a window, (60, 60).
    ASSERT_TRUE(clickUntil(331, 206, [&] {
        return countIn(shot(), kActiveTitle, 62, 62, 858, 77) > 2000;
    })) << "no shader editor";
    const std::string original = shaderFile();

    // Click behind the end of "uniform mat4 m_proj;" and type a comment on a new line, with
    // BackSpace taps among the characters, then ESC.
    ASSERT_TRUE(clickAndSettle(700, 300));
    // X runs taps of one key closer than 20 ms together as a held key: 50 ms apart, still
    // several a frame.
    const std::string backspaceTap = " keydown BackSpace sleep 0.01 keyup BackSpace sleep 0.05";
    // ("type" takes the rest of its command line as text.)
    ASSERT_TRUE(xdotool("key Return type --delay 20 '// typed fast xyz'"));
    ASSERT_TRUE(xdotool(backspaceTap + backspaceTap + backspaceTap + " type --delay 20 done"));
    ASSERT_TRUE(tap("Escape"));
    // The player goes on: its frame loop keeps turning. A tap takes two turns to reach the
    // editor (its press, then its release), so the turns also let every key queued arrive
    // before the mouse acts.
    EXPECT_TRUE(turnsPass(20));
    ASSERT_FALSE(player->waitFor(0ms)) << "ESC in the shader editor ended the player\n" << output();

    // "compile", then "save": the file holds every character typed, ESC took none back.
    ASSERT_TRUE(clickAndSettle(140, 119));
    ASSERT_TRUE(clickAndSettle(194, 119));
    // The line typed under "uniform mat4 m_proj;".
    auto typedLine = [&] {
        const std::string text = shaderFile();
        const std::size_t at = text.find("m_proj;\n");
        return at == std::string::npos ? std::string()
                                       : text.substr(at + 8, text.find('\n', at + 8) - at - 8);
    };
    EXPECT_TRUE(waitUntil([&] { return typedLine() == "// typed fast done"; }, 20s))
        << "saved: \"" << typedLine() << "\"";
    EXPECT_EQ(shaderFile().find("xyz"), std::string::npos);
    EXPECT_TRUE(shaderFile() != original);

    // With no text field taking keys, an ESC tap ends the run.
    ASSERT_TRUE(tap("Escape"));
    ASSERT_TRUE(player->waitFor(20s)) << "ESC did not end the run";
    EXPECT_EQ(player->exitCode(), 0) << output();
}
