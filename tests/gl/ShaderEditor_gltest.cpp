#include "gl/FragmentShader.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexShader.h"
#include "runtime/Demo.h"
#include "tests/gl/ImguiTest.h"
#include "tests/support/TempDir.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <fstream>
#include <iterator>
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
        glfwSetTime(5.0);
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

TEST_F(ShaderEditorTest, AutoSaveInTheFirstQuarterSecondAfterAnEdit) {
    // Click into the text, then type one character per edit.
    const ImVec2 text(window->DC.CursorStartPos.x + 40.0f, button(0).y + 60.0f);
    click(text, [this] { open = frag.showEditor(); });
    const std::string before = readFile(path);

    struct Case {
        double time;
        bool saves;
    };
    const Case cases[] = {{4.3, false}, {8.2, true}};
    for (const Case& c : cases) {
        dir.write("effect.frag", "outside");
        ImGui::GetIO().AddInputCharacter('x');
        draw();
        ASSERT_TRUE(frag.getEditor().isTextChanged());
        glfwSetTime(c.time);
        draw();
        EXPECT_EQ(readFile(path), c.saves ? before : "outside") << c.time;
        EXPECT_EQ(frag.getStatusText() == "saved", c.saves) << c.time;
    }
    EXPECT_NE(frag.getEditor().getText(), before);
}

TEST_F(ShaderEditorTest, AutoSaveNeverWritesASourceThatFailedToCompile) {
    const ImVec2 text(window->DC.CursorStartPos.x + 40.0f, button(0).y + 60.0f);
    const std::string good = readFile(path);
    // Types one character into the editor, then draws a frame at `time`.
    auto typeThenDrawAt = [&](double time) {
        ImGui::GetIO().AddInputCharacter('x');
        draw();
        ASSERT_TRUE(frag.getEditor().isTextChanged());
        glfwSetTime(time);
        draw();
    };

    frag.getEditor().setText("#version 450\nvoid main() { nonsense }\n");
    press(1);
    const std::string log = frag.getStatusText();
    ASSERT_EQ(log, frag.getInfoLog());
    ASSERT_NE(log, "ok");
    click(text, [this] { open = frag.showEditor(); });
    for (double tick : {8.1, 12.2}) {
        typeThenDrawAt(tick);
        EXPECT_EQ(readFile(path), good) << "auto-save at " << tick << " s";
        EXPECT_EQ(frag.getStatusText(), log) << "auto-save at " << tick << " s";
    }

    // A source just loaded from the file is written by the next tick.
    press(0);
    dir.write("effect.frag", "outside");
    click(text, [this] { open = frag.showEditor(); });
    typeThenDrawAt(16.2);
    EXPECT_EQ(readFile(path), good);
    EXPECT_EQ(frag.getStatusText(), "saved");

    // So is a good compile, without the edits typed since.
    press(0);
    frag.getEditor().setText(kSecond);
    press(1);
    EXPECT_EQ(frag.getStatusText(), "ok");
    click(text, [this] { open = frag.showEditor(); });
    typeThenDrawAt(20.2);
    EXPECT_EQ(readFile(path), kSecond);
    EXPECT_EQ(frag.getStatusText(), "saved");
}
