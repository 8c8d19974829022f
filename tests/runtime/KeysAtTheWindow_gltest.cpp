// Keys at a real player window running at a few frames a second (the sample production at
// 1280x720 on a software renderer): taps much shorter than a frame still count, typed text
// arrives whole in the shader editor, which keeps the cursor in view sideways, ESC there leaves
// the editor instead of quitting, and a compiled change reaches the shader's file, also when the
// run ends right after the compile.
#include "tests/runtime/DebugWindowTest.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using testsupport::countIn;
using testsupport::kActiveTab;
using testsupport::kActiveTitle;
using testsupport::kText;
using testsupport::Shot;
using testsupport::slurp;
using testsupport::waitUntil;

// What the player says on standard error when the end of the run saves the editor's compile.
const std::string kSavedAtTheEnd = "saved shader \"fragment shader\" as last compiled to "
                                   "\"shaders/parts/metaballs.frag\"\n";

class KeysAtTheWindow : public testsupport::DebugWindowTest {
protected:
    void SetUp() override {
        // The shader editor saves into the production's shaders: a copy of its own.
        ASSERT_NO_FATAL_FAILURE(launch(script(), {"shaders"}));
    }

    static nlohmann::json script() {
        nlohmann::json script = testsupport::sessionScript(kWidth, kHeight, "keys test");
        // Long enough that the timeline never stops at the end while the test types.
        script["duration"] = 3600.0;
        return script;
    }

    std::string shaderFile() { return slurp((folder() / "shaders/parts/metaballs.frag").string()); }

    // The shader file's inode: a save replaces the file by a new one.
    ino_t fileId() {
        struct stat st {};
        return ::stat((folder() / "shaders/parts/metaballs.frag").c_str(), &st) == 0 ? st.st_ino
                                                                                     : 0;
    }

    // The line of the shader's file under "uniform mat4 m_proj;", where the tests type.
    std::string typedLine() {
        const std::string text = shaderFile();
        const std::size_t at = text.find("m_proj;\n");
        return at == std::string::npos ? std::string()
                                       : text.substr(at + 8, text.find('\n', at + 8) - at - 8);
    }

    // Waits for the window and turns of the frame loop, and gives the window the keyboard.
    void awaitFrameLoop() {
        ASSERT_TRUE(waitUntil([&] { return shot().width == kWidth; }, 240s)) << output();
        // The window is there while the parts load, slowly on a loaded machine: the frame loop
        // turns before the taps are counted on.
        ASSERT_TRUE(turnsPass(2)) << output();
        ASSERT_TRUE(focus());
    }

    // Turns the debug view on and opens the editor of the metaballs part's raymarcher fragment
    // shader through the resource tree: its "subgroups" tab, the part "metaballs", its "postfx
    // stages" tab, the stage "raymarcher", its "fragment shader" entry and "open editor". ImGui's
    // default font and style place them; the root view opens at the top centre, the part's view
    // over it a title bar and an item spacing (23 pixels) further down and right. Call through
    // ASSERT_NO_FATAL_FAILURE.
    void openShaderEditor() {
        ASSERT_TRUE(tap("F11"));
        ASSERT_TRUE(waitUntil([&] { return debugViewShown(); }, 40s)) << "F11 tap lost";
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
    }

    // Clicks behind the end of "uniform mat4 m_proj;" in the editor and types `text` on a new
    // line under it.
    bool typeUnderProjection(const std::string& text) {
        // ("type" takes the rest of its command line as text.) The editor takes about one
        // character a turn: the turns let every key queued arrive before the mouse acts.
        return clickAndSettle(700, 300) && xdotool("key Return type --delay 20 '" + text + "'") &&
               turnsPass(static_cast<int>(text.size()) + 4);
    }

    // Pixels of the editor's text region in which two pictures show different text: the
    // colours of the editor's tokens, which its pixel font draws without blending, over a
    // window that lets the changing picture of the demo through.
    static int textDiffering(const Shot& a, const Shot& b, int& textPixels) {
        const std::uint32_t tokenColours[] = {0xffffff, 0x569cd6, 0xc586c0, 0xb5cea8,
                                              0xd69d85, 0x6a9955, 0x9b9b9b};
        auto token = [&](std::uint32_t pixel) {
            return std::find(std::begin(tokenColours), std::end(tokenColours), pixel) !=
                           std::end(tokenColours)
                       ? pixel
                       : 0u;
        };
        int differing = 0;
        textPixels = 0;
        for (int y = kTextTop; y < kTextBottom; ++y)
            for (int x = kTextLeft; x < kTextRight; ++x) {
                differing += token(a.at(x, y)) != token(b.at(x, y));
                textPixels += token(a.at(x, y)) != 0;
            }
        return differing;
    }

    // A file of the player's main thread under /proc, empty when unreadable: "stat" (its state
    // after the name) or "schedstat" (first the time it ran, in ns).
    std::string playerThread(const std::string& file) {
        const std::string pid = std::to_string(player->id());
        return slurp("/proc/" + pid + "/task/" + pid + "/" + file);
    }
    bool playerStopped() {
        const std::string stat = playerThread("stat");
        const std::size_t end = stat.rfind(')');
        return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
    }
    long long playerRunTime() { return std::atoll(playerThread("schedstat").c_str()); }

    // Clicks "compile" and asks the run to end with `quit` in the very turn whose release of the
    // button compiles: the frame loop ends with that turn, so auto-save, which writes a compile
    // only in a turn of a later period, cannot have written the change, however slow the turns;
    // only the end of the run saves it. The player is held (SIGSTOP) whenever its picture is
    // looked at, and let go for short runs in between. A picture that shows the button held down
    // is that of the turn of the press; once the player has run on from it (past the events read
    // after its swap, which would take the quit before the release), a second look that still
    // shows it finds the player inside the turn of the release. `pressed` gets that picture.
    // False when that turn ended between two looks: the compile went through, the run goes on.
    bool compileAndEndInItsTurn(const std::function<bool()>& quit, Shot& pressed) {
        if (!xdotool("mousemove --window " + std::to_string(window) + " " +
                     std::to_string(kCompileX) + " " + std::to_string(kButtonsY) + " click 1"))
            return false;
        bool seen = false;
        long long ranWhenSeen = 0;
        const auto until = std::chrono::steady_clock::now() + 80s;
        while (std::chrono::steady_clock::now() < until) {
            kill(player->id(), SIGSTOP);
            bool held = false;
            bool quitSent = false;
            if (waitUntil([&] { return playerStopped(); }, 10s)) {
                // What the player sent before it stopped reaches the screen.
                std::this_thread::sleep_for(20ms);
                pressed = shot();
                held = countIn(pressed, kButtonHeld, kCompileX - 20, kButtonsY - 5, kCompileX + 20,
                               kButtonsY + 5) > 100;
                const long long ran = playerRunTime();
                if (held && !seen) {
                    seen = true;
                    ranWhenSeen = ran;
                } else if (held && ran >= ranWhenSeen + 1000000) {
                    quitSent = quit();
                }
            }
            kill(player->id(), SIGCONT);
            if (quitSent || (seen && !held))
                return quitSent;
            std::this_thread::sleep_for(held ? 50ms : 30ms);
        }
        return false;
    }

    // Compiles the line typed under "uniform mat4 m_proj;" and ends the run with `quit` in the
    // turn of the compile (compileAndEndInItsTurn). A try that came too late compiled all the
    // same; the next adds a character to the line, so that it is a change again. `line` is the
    // line as compiled at the end. Call through ASSERT_NO_FATAL_FAILURE.
    void compileAndEnd(std::string& line, const std::function<bool()>& quit, Shot& pressed) {
        for (int tries = 1; !compileAndEndInItsTurn(quit, pressed); ++tries) {
            ASSERT_LT(tries, 5) << "no try ended the run in the turn of its compile\n" << output();
            // Behind the end of the line.
            ASSERT_TRUE(clickAndSettle(700, 311) && xdotool("type .") && turnsPass(3));
            line += '.';
        }
    }

    // Pixels of a token colour in the editor's text region.
    static int tokenPixels(const Shot& shot, std::uint32_t colour) {
        return countIn(shot, colour, kTextLeft, kTextTop, kTextRight, kTextBottom);
    }

    // ImGui's colour of a button held down.
    static constexpr std::uint32_t kButtonHeld = 0x0f87fa;
    // The editor's "compile" button.
    static constexpr int kCompileX = 140;
    static constexpr int kButtonsY = 119;
    // The editor's text region, inside the window at its first place, above the compile status.
    static constexpr int kTextLeft = 70;
    static constexpr int kTextTop = 137;
    static constexpr int kTextRight = 836;
    static constexpr int kTextBottom = 598;
};

} // namespace

TEST_F(KeysAtTheWindow, ShortTapsCountAndEscapeLeavesTheShaderEditor) {
    ASSERT_NO_FATAL_FAILURE(awaitFrameLoop());
    // Every tap of F11 turns the debug view over.
    for (int i = 0; i < 4; ++i) {
        const bool shownBefore = debugViewShown();
        ASSERT_TRUE(tap("F11"));
        ASSERT_TRUE(waitUntil([&] { return debugViewShown() != shownBefore; }, 40s))
            << "F11 tap " << i + 1 << " was lost\n"
            << output();
    }
    ASSERT_FALSE(debugViewShown());
    ASSERT_NO_FATAL_FAILURE(openShaderEditor());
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
    ASSERT_TRUE(clickAndSettle(kCompileX, kButtonsY));
    ASSERT_TRUE(clickAndSettle(194, kButtonsY));
    EXPECT_TRUE(waitUntil([&] { return typedLine() == "// typed fast done"; }, 80s))
        << "saved: \"" << typedLine() << "\"";
    EXPECT_EQ(shaderFile().find("xyz"), std::string::npos);
    EXPECT_TRUE(shaderFile() != original);

    // With no text field taking keys, an ESC tap ends the run.
    ASSERT_TRUE(tap("Escape"));
    ASSERT_TRUE(player->waitFor(80s)) << "ESC did not end the run\n" << output();
    EXPECT_EQ(player->exitCode(), 0) << output();
}

// The player's own frame loop saves a compiled change, without "save" and without more typing;
// a change compiled in the turn in which ESC or SIGTERM ends the run is written as the run ends,
// with a line on standard error, and the next run's editor shows it.
TEST_F(KeysAtTheWindow, ACompiledChangeReachesTheFileAndTheNextRun) {
    ASSERT_NO_FATAL_FAILURE(awaitFrameLoop());
    ASSERT_NO_FATAL_FAILURE(openShaderEditor());
    const std::string original = shaderFile();

    const ino_t before = fileId();
    ASSERT_TRUE(typeUnderProjection("// compiled one"));
    // Typing alone writes nothing, not even the source as it was.
    EXPECT_TRUE(turnsPass(20));
    EXPECT_EQ(fileId(), before) << "typing alone wrote the file";
    EXPECT_EQ(shaderFile(), original);
    ASSERT_TRUE(clickAndSettle(kCompileX, kButtonsY));
    EXPECT_TRUE(waitUntil([&] { return typedLine() == "// compiled one"; }, 80s))
        << "auto-save wrote no compile: \"" << typedLine() << "\"\n"
        << output();

    // ESC in the turn of the compile: the end of the run saves the change, and says so.
    std::string line = "// compiled before ESC";
    ASSERT_TRUE(typeUnderProjection(line));
    // The editor's text as compiled, in the picture of the button's press.
    Shot compiled;
    ASSERT_NO_FATAL_FAILURE(compileAndEnd(
        line, [&] { return tap("Escape"); }, compiled));
    ASSERT_TRUE(player->waitFor(80s)) << "ESC did not end the run\n" << output();
    EXPECT_EQ(player->exitCode(), 0) << output();
    EXPECT_EQ(typedLine(), line) << output();
    EXPECT_NE(shaderFile().find("m_proj;\n" + line + "\n// compiled one\n"), std::string::npos);
    EXPECT_NE(output().find(kSavedAtTheEnd), std::string::npos) << output();

    // The next run loads the file: its editor shows the text as compiled, line by line at the
    // same places (the window places came back from imgui.ini).
    player.reset();
    ASSERT_NO_FATAL_FAILURE(launch(script()));
    ASSERT_NO_FATAL_FAILURE(awaitFrameLoop());
    ASSERT_NO_FATAL_FAILURE(openShaderEditor());
    ASSERT_TRUE(xdotool("mousemove --window " + std::to_string(window) + " " +
                        std::to_string(kCompileX) + " " + std::to_string(kButtonsY)));
    ASSERT_TRUE(turnsPass(2));
    const Shot reloaded = shot();
    int textPixels = 0;
    EXPECT_EQ(textDiffering(compiled, reloaded, textPixels), 0);
    EXPECT_GT(textPixels, 5000);

    // SIGTERM in the turn of the compile.
    line = "// compiled before SIGTERM";
    ASSERT_TRUE(typeUnderProjection(line));
    Shot pressed;
    ASSERT_NO_FATAL_FAILURE(compileAndEnd(
        line, [&] { return kill(player->id(), SIGTERM) == 0; }, pressed));
    ASSERT_TRUE(player->waitFor(80s)) << "SIGTERM did not end the run\n" << output();
    EXPECT_EQ(player->exitCode(), 0) << output();
    EXPECT_EQ(typedLine(), line) << output();
    EXPECT_NE(output().find(kSavedAtTheEnd), std::string::npos) << output();
}

// Typing on at the end of a line wider than the shader editor scrolls the text sideways so that
// the cursor, and what was typed last, stay in view; Home and End there scroll it back and forth.
TEST_F(KeysAtTheWindow, TheShaderEditorScrollsSidewaysToTheCursor) {
    // The colours of GLSL keywords and of string literals, which the shader has none of.
    constexpr std::uint32_t keyword = 0x569cd6;
    constexpr std::uint32_t literal = 0xd69d85;
    ASSERT_NO_FATAL_FAILURE(awaitFrameLoop());
    ASSERT_NO_FATAL_FAILURE(openShaderEditor());
    const int keywordsAtStart = tokenPixels(shot(), keyword);
    ASSERT_GT(keywordsAtStart, 1000);
    ASSERT_EQ(tokenPixels(shot(), literal), 0);

    // A new line under "uniform mat4 m_proj;", 130 characters wide where the region shows about
    // 110, ending in a string literal.
    ASSERT_TRUE(typeUnderProjection(std::string(124, 'x') + " \"end\""));
    const Shot typed = shot();
    EXPECT_GT(tokenPixels(typed, literal), 40) << "what was typed last is out of view";
    // Scrolled sideways: the keywords at the start of the lines went out of view.
    EXPECT_LT(tokenPixels(typed, keyword), keywordsAtStart / 2);

    struct Case {
        const char* key;
        bool literalShown;
    };
    const Case cases[] = {{"Home", false}, {"End", true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(tap(c.key));
        ASSERT_TRUE(turnsPass(3));
        const Shot after = shot();
        EXPECT_EQ(tokenPixels(after, literal) > 40, c.literalShown) << c.key;
        EXPECT_EQ(tokenPixels(after, keyword) > keywordsAtStart / 2, !c.literalShown) << c.key;
    }
}
