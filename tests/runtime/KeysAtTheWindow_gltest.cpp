// Keys at a real player window running at a few frames a second (the sample production at
// 1280x720 on a software renderer): taps much shorter than a frame still count, typed text
// arrives whole in the shader editor, and ESC there leaves the editor instead of quitting.
#include "tests/runtime/DebugWindowTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

using testsupport::countIn;
using testsupport::kActiveTab;
using testsupport::kActiveTitle;
using testsupport::kText;
using testsupport::slurp;
using testsupport::waitUntil;

class KeysAtTheWindow : public testsupport::DebugWindowTest {
protected:
    void SetUp() override {
        nlohmann::json script = testsupport::sessionScript(kWidth, kHeight, "keys test");
        // Long enough that the timeline never stops at the end while the test types.
        script["duration"] = 3600.0;
        // The shader editor saves into the production's shaders: a copy of its own.
        ASSERT_NO_FATAL_FAILURE(launch(script, {"shaders"}));
    }

    std::string shaderFile() { return slurp((folder() / "shaders/parts/metaballs.frag").string()); }
};

} // namespace

TEST_F(KeysAtTheWindow, ShortTapsCountAndEscapeLeavesTheShaderEditor) {
    ASSERT_TRUE(waitUntil([&] { return shot().width == kWidth; }, 240s)) << output();
    // The window is there while the parts load, slowly on a loaded machine: the frame loop
    // turns before the taps are counted on.
    ASSERT_TRUE(turnsPass(2)) << output();
    ASSERT_TRUE(focus());
    // Every tap of F11 turns the debug view over.
    for (int i = 0; i < 4; ++i) {
        const bool shownBefore = debugViewShown();
        ASSERT_TRUE(tap("F11"));
        ASSERT_TRUE(waitUntil([&] { return debugViewShown() != shownBefore; }, 40s))
            << "F11 tap " << i + 1 << " was lost\n"
            << output();
    }
    ASSERT_FALSE(debugViewShown());
    ASSERT_TRUE(tap("F11"));
    ASSERT_TRUE(waitUntil([&] { return debugViewShown(); }, 40s));

    // The resource tree's "subgroups" tab, the part "metaballs", its "postfx stages" tab, the
    // stage "raymarcher", its "fragment shader" and the editor of that shader. ImGui's default
    // font and style place them; the root view opens at the top centre, the part's view over it
    // a title bar and an item spacing (23 pixels) further down and right.
    constexpr int d = 23;
    ASSERT_TRUE(tap("F10"));
    ASSERT_TRUE(
        waitUntil([&] { return countIn(shot(), kActiveTab, 240, 38, 1040, 56) > 200; }, 40s))
        << "F10 tap lost";
    ASSERT_TRUE(clickUntil(435, 47, [&] {
        return countIn(shot(), kText, 268, 160, 450, 330) > 300;
    })) << "no subgroups";
    ASSERT_TRUE(clickUntil(300, 202, [&] {
        return countIn(shot(), kActiveTab, 248 + d, 38 + d, 340 + d, 56 + d) > 200;
    })) << "no window for the group \"metaballs\"";
    ASSERT_TRUE(clickUntil(394 + d, 47 + d, [&] {
        return countIn(shot(), kText, 268 + d, 95 + d, 420 + d, 125 + d) == 0;
    })) << "no postfx stages";
    ASSERT_TRUE(clickUntil(300 + d, 84 + d, [&] {
        return countIn(shot(), kText, 290 + d, 128 + d, 400 + d, 142 + d) > 30;
    })) << "the stage's entry did not open";
    ASSERT_TRUE(clickUntil(340 + d, 152 + d, [&] {
        return countIn(shot(), kText, 380 + d, 178 + d, 570 + d, 194 + d) > 50;
    })) << "the stage's \"fragment shader\" entry did not open";
    // "open editor": the editor window comes at ImGui's first place for a window, (60, 60).
    ASSERT_TRUE(clickUntil(331 + d, 206 + d, [&] {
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
    EXPECT_TRUE(waitUntil([&] { return typedLine() == "// typed fast done"; }, 80s))
        << "saved: \"" << typedLine() << "\"";
    EXPECT_EQ(shaderFile().find("xyz"), std::string::npos);
    EXPECT_TRUE(shaderFile() != original);

    // With no text field taking keys, an ESC tap ends the run.
    ASSERT_TRUE(tap("Escape"));
    ASSERT_TRUE(player->waitFor(20s)) << "ESC did not end the run";
    EXPECT_EQ(player->exitCode(), 0) << output();
}
