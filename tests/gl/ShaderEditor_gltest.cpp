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

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace {

const char* kVertex = "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n";
const char* kFirst = "#version 450\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
const char* kSecond =
    "#version 450\nuniform float g_fresh;\nout vec4 c;\nvoid main() { c = vec4(g_fresh); }\n";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

GLint linkStatus(ShaderProgram& program) {
    GLint status = GL_FALSE;
    glGetProgramiv(program.getHandle(), GL_LINK_STATUS, &status);
    return status;
}

// A fragment shader from a file, attached with a vertex shader to two linked programs, its
// editor open.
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
        plainFrame([this] { open = frag.showEditor(); });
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

    void press(int n) {
        click(button(n), [this] { open = frag.showEditor(); });
    }

    // Clicks into the editor's text, which then takes typed characters.
    void clickIntoText() {
        click(ImVec2(window->DC.CursorStartPos.x + 40.0f, button(0).y + 60.0f),
              [this] { open = frag.showEditor(); });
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
    FragmentShader frag{"effect"};
    ShaderProgram first{"first"}, second{"second"};
    ImGuiWindow* window = nullptr;
    bool open = false;
};

} // namespace

TEST_F(ShaderEditorTest, BrokenSourceShowsTheLogAndKeepsThePrograms) {
    EXPECT_TRUE(open);
    EXPECT_EQ(frag.getEditor().getText(), kFirst);
    const bool redrawBefore = demo.isRedrawRequested();
    frag.getEditor().setText("#version 450\nvoid main() { nonsense }\n");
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
    frag.getEditor().setText(kSecond);
    press(1);
    frag.getEditor().setText("typed but not compiled");
    press(2);
    EXPECT_EQ(frag.getStatusText(), "saved");
    EXPECT_EQ(readFile(path), kSecond);

    // "load" brings the file back into the editor.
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

TEST_F(ShaderEditorTest, WhileStoppedAutoSaveWritesOnceInEveryPeriodWithEditsAtAnyFrameRate) {
    StoppedTimeline stopped;
    frag.getEditor().setText(kSecond);
    press(1);
    ASSERT_EQ(frag.getStatusText(), "ok");
    clickIntoText();
    for (float seconds : {1.0f / 60.0f, 0.2f, 1.0f / 3.0f, 1.5f}) {
        frameSeconds = seconds;
        dir.write("effect.frag", "outside");
        // Writes of the compiled source (not the typed text) in each period, with one character
        // typed in every frame for twelve seconds.
        std::map<long long, int> writes;
        const long long first = period() + 1;
        const long long last = first + 2;
        while (period() <= last) {
            stopped.timeline.update();
            ImGui::GetIO().AddInputCharacter('x');
            draw();
            if (readFile(path) == kSecond) {
                ++writes[period()];
                dir.write("effect.frag", "outside");
            }
        }
        EXPECT_NEAR(glfwGetTime(), 10.0, 1.0);
        for (long long p = first; p <= last; ++p) {
            EXPECT_EQ(writes[p], 1) << "period " << p << " at " << seconds << " s a frame";
        }
    }
}

TEST_F(ShaderEditorTest, WhileStoppedALoneEditIsWrittenWithinOnePeriod) {
    StoppedTimeline stopped;
    frag.getEditor().setText(kSecond);
    press(1);
    ASSERT_EQ(frag.getStatusText(), "ok");
    clickIntoText();
    frameSeconds = 1.0f / 3.0f;
    // The first edit is written at once; one made after it waits for the next period.
    long long writtenIn = -1;
    for (int edit = 0; edit < 2; ++edit) {
        dir.write("effect.frag", "outside");
        ImGui::GetIO().AddInputCharacter('x');
        draw();
        const double typed = ImGui::GetTime();
        for (int frame = 0; frame < 20 && readFile(path) != kSecond; ++frame) {
            stopped.timeline.update();
            draw();
        }
        ASSERT_EQ(readFile(path), kSecond) << "edit " << edit;
        EXPECT_LE(ImGui::GetTime() - typed, 4.0 + frameSeconds) << "edit " << edit;
        EXPECT_GT(period(), writtenIn) << "edit " << edit;
        EXPECT_EQ(frag.getStatusText(), "saved");
        writtenIn = period();
    }
}

TEST_F(ShaderEditorTest, AutoSaveNeverWritesASourceThatFailedToCompile) {
    const std::string good = readFile(path);
    // Types one character into the editor, then draws a frame in the next period.
    auto typeThenDrawLater = [&] {
        ImGui::GetIO().AddInputCharacter('x');
        draw();
        ASSERT_TRUE(frag.getEditor().isTextChanged());
        frameSeconds = 4.0f;
        draw();
        frameSeconds = 1.0f / 60.0f;
    };

    frag.getEditor().setText("#version 450\nvoid main() { nonsense }\n");
    press(1);
    const std::string log = frag.getStatusText();
    ASSERT_EQ(log, frag.getInfoLog());
    ASSERT_NE(log, "ok");
    clickIntoText();
    for (int edit = 0; edit < 2; ++edit) {
        typeThenDrawLater();
        EXPECT_EQ(readFile(path), good) << "edit " << edit;
        EXPECT_EQ(frag.getStatusText(), log) << "edit " << edit;
    }

    // A source just loaded from the file is written after an edit.
    press(0);
    dir.write("effect.frag", "outside");
    clickIntoText();
    typeThenDrawLater();
    EXPECT_EQ(readFile(path), good);
    EXPECT_EQ(frag.getStatusText(), "saved");

    // So is a good compile, without the edits typed since.
    press(0);
    frag.getEditor().setText(kSecond);
    press(1);
    EXPECT_EQ(frag.getStatusText(), "ok");
    clickIntoText();
    typeThenDrawLater();
    EXPECT_EQ(readFile(path), kSecond);
    EXPECT_EQ(frag.getStatusText(), "saved");
}
