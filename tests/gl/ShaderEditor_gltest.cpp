#include "gl/FragmentShader.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexShader.h"
#include "runtime/Demo.h"
#include "runtime/Timeline.h"
#include "runtime/Timer.h"
#include "tests/gl/ImguiTest.h"
#include "tests/support/TempDir.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace {

const char* kVertex = "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n";
const char* kFirst = "#version 450\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
const char* kSecond =
    "#version 450\nuniform float g_fresh;\nout vec4 c;\nvoid main() { c = vec4(g_fresh); }\n";
const char* kBroken = "#version 450\nvoid main() { nonsense }\n";
// The status line while the editor's text is not what was last compiled.
const std::string kUncompiled =
    "the text typed since the last compile is not saved: compile it first";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's inode: a save replaces the file by a new one, so a write changes it even when the
// text stays the same.
ino_t inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

GLint linkStatus(ShaderProgram& program) {
    GLint status = GL_FALSE;
    glGetProgramiv(program.getHandle(), GL_LINK_STATUS, &status);
    return status;
}

// A fragment shader from a file, attached with a vertex shader to two linked programs, its
// editor open. Each frame builds the editor and then runs auto-save, as the frame loop does.
class ShaderEditorTest : public imguitest::ImguiTest {
protected:
    void SetUp() override {
        ImguiTest::SetUp();
        path = dir.write("effect.frag", kFirst);
        ASSERT_TRUE(vert.create(0) && frag.create(0));
        ASSERT_TRUE(vert.compile(kVertex));
        ASSERT_TRUE(frag.loadFromFile(path).compile());
        for (ShaderProgram* p : {&first, &second}) {
            ASSERT_TRUE(p->create());
            ASSERT_TRUE(p->attach(&vert) && p->attach(&frag));
            ASSERT_TRUE(p->link());
        }
        frag.setEditorOpen(true);
        draw();
        window = imguitest::shaderEditorWindow(frag);
        ASSERT_NE(window, nullptr);
    }

    void draw() {
        plainFrame([this] { turn(); });
    }

    // One frame that runs auto-save without drawing the editor (the debug view hidden).
    void drawWithoutEditor() {
        plainFrame([] { Shader::autoSave(); });
    }

    void turn() {
        open = frag.showEditor();
        Shader::autoSave();
    }

    // Centre of the n-th button of the row under the file name (load, compile, save).
    ImVec2 button(int n) {
        const ImGuiStyle& style = ImGui::GetStyle();
        const char* labels[] = {"load", "compile", "save"};
        float x = window->DC.CursorStartPos.x;
        float width = 0.0f;
        for (int i = 0; i <= n; ++i) {
            x += width + (i > 0 ? style.ItemSpacing.x : 0.0f);
            width = ImGui::CalcTextSize(labels[i]).x + 2.0f * style.FramePadding.x;
        }
        const float y = window->DC.CursorStartPos.y + ImGui::GetFrameHeight() +
                        style.ItemSpacing.y + 0.5f * ImGui::GetFrameHeight();
        return ImVec2(x + 0.5f * width, y);
    }

    // The button is pressed in the last of three frames.
    void press(int n) {
        click(button(n), [this] { turn(); });
    }

    // Clicks into the editor's text, which then takes typed characters.
    void clickIntoText() {
        click(ImVec2(window->DC.CursorStartPos.x + 40.0f, button(0).y + 60.0f), [this] { turn(); });
    }

    // One frame like draw(); the text that the editor window shows in it. (Unlike frame(), this
    // begins no window of its own, which would take the keyboard from the text field.)
    std::string shown() {
        imguitest::logged.clear();
        plainFrame([this] {
            ImGui::LogToClipboard(16);
            turn();
            ImGui::LogFinish();
        });
        return imguitest::logged;
    }

    // Types the characters into the text field, which has the keyboard, one a frame.
    void type(const std::string& text) {
        for (char c : text) {
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
            draw();
        }
    }

    // Ctrl+Z in the text field: takes back the last character typed.
    void undo() {
        ImGuiIO& io = ImGui::GetIO();
        constexpr int z = 'Z';
        io.KeyMap[ImGuiKey_Z] = z;
        io.KeyCtrl = true;
        io.KeysDown[z] = true;
        draw();
        io.KeysDown[z] = false;
        io.KeyCtrl = false;
        draw();
    }

    // The editor's text set to `text` and compiled, with "ok".
    void compileText(const std::string& text) {
        frag.getEditor().setText(text);
        press(1);
        ASSERT_EQ(frag.getStatusText(), "ok");
    }

    // The child region of the editor window drawn for the widget `label`, or null.
    ImGuiWindow* child(const std::string& label) {
        for (ImGuiWindow* w : GImGui->Windows) {
            if (w->ParentWindow == window && imguitest::contains(w->Name, "/" + label + "_")) {
                return w;
            }
        }
        return nullptr;
    }

    // Four-second period of the debug interface's time that the last frame lay in.
    static long long period() { return static_cast<long long>(std::floor(ImGui::GetTime() / 4.0)); }

    // A stopped timeline, which sets GLFW's time back to 10 s on every turn (update).
    struct StoppedTimeline {
        StoppedTimeline() {
            timer.init(nullptr, 60);
            timer.setMode(TimerModeFixedStep);
            timer.setTime(10.0);
            timeline.init(&timer, 100.0, false, TimelineStopped);
        }
        Timer timer;
        Timeline timeline;
    };

    testsupport::TempDir dir;
    std::string path;
    VertexShader vert{"vert"};
    // Destroyed early where a test ends the shader as the end of a run does.
    std::unique_ptr<FragmentShader> ownFrag = std::make_unique<FragmentShader>("effect");
    FragmentShader& frag = *ownFrag;
    ShaderProgram first{"first"}, second{"second"};
    ImGuiWindow* window = nullptr;
    bool open = false;
};

} // namespace

TEST_F(ShaderEditorTest, BrokenSourceShowsTheLogAndKeepsThePrograms) {
    EXPECT_TRUE(open);
    EXPECT_EQ(frag.getEditor().getText(), kFirst);
    const bool redrawBefore = demo.isRedrawRequested();
    frag.getEditor().setText(kBroken);
    press(1);
    EXPECT_EQ(frag.getStatusText(), frag.getInfoLog());
    EXPECT_NE(frag.getStatusText(), "");
    EXPECT_NE(frag.getStatusText(), "ok");
    EXPECT_EQ(linkStatus(first), GL_TRUE);
    EXPECT_EQ(linkStatus(second), GL_TRUE);
    EXPECT_EQ(demo.isRedrawRequested(), redrawBefore);
}

TEST_F(ShaderEditorTest, CompileRelinksEveryProgramAndAsksForARedraw) {
    frag.getEditor().setText(kSecond);
    press(1);
    EXPECT_EQ(frag.getStatusText(), "ok");
    EXPECT_EQ(frag.getSource(), kSecond);
    // The new uniform exists only in programs linked again.
    for (ShaderProgram* p : {&first, &second}) {
        EXPECT_EQ(linkStatus(*p), GL_TRUE);
        EXPECT_GE(glGetUniformLocation(p->getHandle(), "g_fresh"), 0) << p->getName();
    }
    EXPECT_TRUE(demo.isRedrawRequested());
    EXPECT_TRUE(open);
}

TEST_F(ShaderEditorTest, SaveWritesTheCompiledSourceNotLaterEdits) {
    ASSERT_NO_FATAL_FAILURE(compileText(kSecond));
    frag.getEditor().setText("typed but not compiled");
    press(2);
    EXPECT_EQ(frag.getStatusText(),
              "saved\nthe text typed since the last compile is not saved: compile it first");
    EXPECT_EQ(readFile(path), kSecond);
    EXPECT_FALSE(frag.isSavePending());

    // The file holds the source already: nothing is written, and the status says so.
    const ino_t saved = inode(path);
    frag.getEditor().setText(kSecond);
    press(2);
    EXPECT_EQ(frag.getStatusText(), "saved (the file already held this source)");
    EXPECT_EQ(inode(path), saved);

    // "load" brings the file back into the editor.
    frag.getEditor().setText("typed");
    press(0);
    EXPECT_EQ(frag.getEditor().getText(), kSecond);
}

TEST_F(ShaderEditorTest, FailedSaveIsReported) {
    struct Case {
        std::string file;
        std::string status;
    };
    const Case cases[] = {
        {"", "save failed: the shader has no file name"},
        {dir.file("missing/effect.frag"),
         "save failed: cannot write \"" + dir.file("missing/effect.frag") + "\""},
    };
    for (const Case& c : cases) {
        frag.setFileName(c.file);
        press(2);
        EXPECT_EQ(frag.getStatusText(), c.status);
    }
}

// The debug interface's time runs on while the timeline holds GLFW's time; frames from many a
// second to one in 1.5 s, with the editor drawn or hidden.
TEST_F(ShaderEditorTest, WhileStoppedACompiledChangeIsWrittenInTheNextPeriodAtAnyFrameRate) {
    StoppedTimeline stopped;
    struct Case {
        float seconds;
        bool editorDrawn;
    };
    const Case cases[] = {
        {1.0f / 60.0f, true}, {0.2f, true}, {1.0f / 3.0f, false}, {1.5f, true}, {1.5f, false},
    };
    int change = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.seconds << " s a frame, editor drawn " << c.editorDrawn);
        frameSeconds = c.seconds;
        const std::string source = std::string(kFirst) + "// change " + std::to_string(++change);
        ASSERT_NO_FATAL_FAILURE(compileText(source));
        const long long compiledIn = period();
        const double compiledAt = ImGui::GetTime();
        EXPECT_TRUE(frag.isSavePending());
        EXPECT_NE(readFile(path), source);
        // Typed since, never compiled: not written.
        frag.getEditor().setText(source + " typed");

        int writes = 0;
        long long writtenIn = -1;
        double writtenAt = 0.0;
        ino_t last = inode(path);
        while (period() <= compiledIn + 2) {
            stopped.timeline.update();
            if (c.editorDrawn) {
                draw();
            } else {
                drawWithoutEditor();
            }
            if (inode(path) != last) {
                last = inode(path);
                ++writes;
                writtenIn = period();
                writtenAt = ImGui::GetTime();
            }
        }
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(writtenIn, compiledIn + 1);
        EXPECT_LE(writtenAt - compiledAt, 4.0 + c.seconds);
        EXPECT_EQ(readFile(path), source);
        EXPECT_FALSE(frag.isSavePending());
        EXPECT_EQ(frag.getStatusText(),
                  "saved\nthe text typed since the last compile is not saved: compile it first");
        EXPECT_NEAR(glfwGetTime(), 10.0, 1.0);
    }
}

// Neither typing nor a compile that changes nothing in the file nor one that fails writes the
// file over three periods, and the status stays as it was.
TEST_F(ShaderEditorTest, NothingIsWrittenWithoutACompiledChange) {
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"typing", [&] { clickIntoText(); }},
        {"a compile of the file's text", [&] { compileText(kFirst); }},
        {"a compile that fails",
         [&] {
             frag.getEditor().setText(kBroken);
             press(1);
         }},
    };
    frameSeconds = 0.2f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(c.act());
        EXPECT_FALSE(frag.isSavePending());
        const std::string status = frag.getStatusText();
        const long long from = period();
        int writes = 0;
        while (period() <= from + 2) {
            const ino_t before = inode(path);
            ImGui::GetIO().AddInputCharacter('x');
            draw();
            writes += inode(path) != before;
        }
        EXPECT_EQ(writes, 0);
        EXPECT_EQ(readFile(path), kFirst);
        // Nothing was said before the typing: now only that the text is not compiled.
        EXPECT_EQ(frag.getStatusText(), std::string(c.what) == "typing" ? kUncompiled : status);
        // Only the typing case has the text field: the characters went there.
        EXPECT_EQ(frag.getEditor().getText().find("xxx") != std::string::npos,
                  std::string(c.what) == "typing");
        // The text field lets the keyboard go.
        plainFrame([this] {
            ImGui::ClearActiveID();
            turn();
        });
    }
}

// Whatever the status said last, it names the text typed since the last compile for as long as
// the editor's text differs from it, in the editor window too.
TEST_F(ShaderEditorTest, TheStatusFollowsTextTypedSinceTheLastCompile) {
    ASSERT_NO_FATAL_FAILURE(compileText(kSecond));
    press(2);
    ASSERT_EQ(frag.getStatusText(), "saved");
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string status;
    };
    const Step steps[] = {
        {"typing after the save",
         [&] {
             clickIntoText();
             type("xy");
         },
         "saved\n" + kUncompiled},
        {"one character undone", [&] { undo(); }, "saved\n" + kUncompiled},
        {"undone back to the compiled text", [&] { undo(); }, "saved"},
        {"typing again", [&] { type("z"); }, "saved\n" + kUncompiled},
        {"a compile", [&] { compileText(kSecond); }, "ok"},
        {"typing after the compile",
         [&] {
             clickIntoText();
             type("w");
         },
         "ok\n" + kUncompiled},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(step.act());
        EXPECT_EQ(frag.getStatusText(), step.status);
        EXPECT_EQ(imguitest::contains(shown(), kUncompiled),
                  imguitest::contains(step.status, kUncompiled));
    }
}

TEST_F(ShaderEditorTest, AfterAFailedCompileAutoSaveWritesTheLastGoodSourceAndKeepsTheLog) {
    ASSERT_NO_FATAL_FAILURE(compileText(kSecond));
    frag.getEditor().setText(kBroken);
    press(1);
    const std::string log = frag.getInfoLog();
    ASSERT_EQ(frag.getStatusText(), log);
    frameSeconds = 4.0f;
    draw();
    EXPECT_EQ(readFile(path), kSecond);
    EXPECT_EQ(frag.getStatusText(),
              "saved the source that last compiled; the editor's text does not compile:\n" + log);
}

// The end of a run destroys the shaders: a compiled change not yet written by auto-save is
// written then, to the file named at the compile.
TEST_F(ShaderEditorTest, ASaveStillPendingIsWrittenWhenTheShaderGoes) {
    // "load" drops a pending save.
    ASSERT_NO_FATAL_FAILURE(compileText(kSecond));
    ASSERT_TRUE(frag.isSavePending());
    press(0);
    EXPECT_FALSE(frag.isSavePending());
    EXPECT_EQ(frag.getEditor().getText(), kFirst);

    ASSERT_NO_FATAL_FAILURE(compileText(kSecond));
    const std::string other = dir.file("other.frag");
    frag.setFileName(other);
    ASSERT_TRUE(frag.isSavePending());
    ASSERT_EQ(readFile(path), kFirst);
    testing::internal::CaptureStderr();
    ownFrag.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "saved shader \"effect\" as last compiled to \"" + path + "\"\n");
    EXPECT_EQ(readFile(path), kSecond);
    EXPECT_FALSE(std::filesystem::exists(other));
}

// A place and size that imgui.ini kept from one run are the window's in the next; without an
// entry the window opens 800 x 600 at ImGui's first place.
TEST_F(ShaderEditorTest, TheWindowTakesItsPlaceAndSizeFromImguiIni) {
    const std::string name = window->Name;
    plainFrame([&] {
        ImGui::SetWindowPos(name.c_str(), ImVec2(300.0f, 200.0f));
        ImGui::SetWindowSize(name.c_str(), ImVec2(540.0f, 370.0f));
        turn();
    });
    const std::string kept = ImGui::SaveIniSettingsToMemory();
    // The entry is named by the title from "###" on: the window's identity.
    const std::string entry = "[Window][" + name.substr(name.find("###")) + "]\n";
    ASSERT_TRUE(imguitest::contains(kept, entry + "Pos=300,200\nSize=540,370\n")) << kept;
    struct Case {
        const char* what;
        std::string ini;
        ImVec2 pos, size;
    };
    const Case cases[] = {
        {"kept in imgui.ini", kept, {300.0f, 200.0f}, {540.0f, 370.0f}},
        {"a new window", "", {60.0f, 60.0f}, {800.0f, 600.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The next run: a new context that reads the ini before its first frame.
        ImGui::DestroyContext();
        imguitest::newContext();
        ImGui::LoadIniSettingsFromMemory(c.ini.c_str());
        draw();
        draw();
        const ImGuiWindow* next = imguitest::shaderEditorWindow(frag);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->Name, name);
        EXPECT_EQ(next->Pos.x, c.pos.x);
        EXPECT_EQ(next->Pos.y, c.pos.y);
        EXPECT_EQ(next->Size.x, c.size.x);
        EXPECT_EQ(next->Size.y, c.size.y);
    }
}

// At any window size the compile status shows at least two whole lines below the text, inside
// the window, which needs no scrolling of its own; a log longer than its room scrolls in the
// status box, and the text keeps a line at least.
TEST_F(ShaderEditorTest, TheStatusStaysReadableAtAnyWindowSize) {
    std::string manyErrors = "#version 450\nout vec4 c;\nvoid main() {\n";
    for (int i = 0; i < 40; ++i) {
        manyErrors += "    c = vec4(missing" + std::to_string(i) + ");\n";
    }
    manyErrors += "}\n";
    struct Status {
        const char* what;
        std::function<void()> make;
        bool scrolls;
    };
    const Status statuses[] = {
        {"ok", [&] { compileText(kSecond); }, false},
        {"ok and typed since", [&] { frag.getEditor().setText(std::string(kSecond) + "//"); },
         false},
        {"a long log",
         [&] {
             frag.getEditor().setText(manyErrors);
             press(1);
             const std::string log = frag.getInfoLog();
             ASSERT_GT(std::count(log.begin(), log.end(), '\n'), 30) << log;
         },
         true},
    };
    const ImVec2 sizes[] = {
        {540.0f, 370.0f}, {320.0f, 220.0f}, {800.0f, 600.0f}, {1200.0f, 680.0f}};
    const float line = ImGui::GetTextLineHeight();
    const float twoLines = 2.0f * line + 2.0f * ImGui::GetStyle().FramePadding.y;
    const std::string name = window->Name;
    for (const Status& status : statuses) {
        ASSERT_NO_FATAL_FAILURE(status.make());
        for (const ImVec2& size : sizes) {
            SCOPED_TRACE(testing::Message() << status.what << " at " << size.x << " x " << size.y);
            plainFrame([&] {
                ImGui::SetWindowPos(name.c_str(), ImVec2(20.0f, 20.0f));
                ImGui::SetWindowSize(name.c_str(), size);
                turn();
            });
            draw();
            const ImGuiWindow* text = child("TextEditor");
            const ImGuiWindow* box = child("##compileStatus");
            ASSERT_NE(text, nullptr);
            ASSERT_NE(box, nullptr);
            const ImRect clip = window->InnerClipRect;
            EXPECT_EQ(window->ScrollMax.y, 0.0f);
            EXPECT_GE(text->Size.y, line);
            EXPECT_GE(box->Pos.y, text->Pos.y + text->Size.y);
            EXPECT_GE(box->Pos.y, clip.Min.y);
            EXPECT_LE(box->Pos.y + box->Size.y, clip.Max.y);
            EXPECT_GE(box->Size.y, twoLines);
            EXPECT_EQ(box->ScrollMax.y > 0.0f, status.scrolls);
        }
    }
}
