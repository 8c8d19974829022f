#include "platform/texteditor/TextEditor.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Expected {
    std::string text;
    TextEditor::TokenKind kind;
};

TextEditor cLikeEditor() {
    TextEditor::LanguageDefinition c;
    c.keywords = {"float", "return"};
    c.identifiers = {{"sin", {}}};
    TextEditor editor;
    editor.setLanguageDefinition(c);
    return editor;
}

std::vector<Expected> tokens(const TextEditor& editor, const std::string& line,
                             bool& inBlockComment) {
    std::vector<Expected> out;
    for (const auto& t : editor.tokenizeLine(line, inBlockComment)) {
        out.push_back({line.substr(t.begin, t.length), t.kind});
    }
    return out;
}

void expectTokens(const std::vector<Expected>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text) << i;
        EXPECT_EQ(got[i].kind, want[i].kind) << got[i].text;
    }
}

} // namespace

TEST(TextEditor, TextAndSettingsWorkWithoutImGui) {
    TextEditor editor;
    EXPECT_EQ(editor.getText(), "");
    editor.setText("line one\nline two\n");
    EXPECT_EQ(editor.getText(), "line one\nline two\n");
    EXPECT_FALSE(editor.isTextChanged());
    // Values other than the defaults, so a setter that does nothing shows.
    editor.setTabSize(2);
    editor.setShowWhitespaces(false);
    EXPECT_EQ(editor.getTabSize(), 2);
    EXPECT_FALSE(editor.isShowingWhitespaces());
}

TEST(TextEditor, LinesSplitIntoTokens) {
    using K = TextEditor::TokenKind;
    const TextEditor editor = cLikeEditor();
    bool inComment = false;
    expectTokens(tokens(editor, "float x = sin(1.5e-3) + 0x1Fu; // done", inComment),
                 {{"float", K::Keyword},
                  {"x", K::Plain},
                  {"=", K::Punctuation},
                  {"sin", K::KnownIdentifier},
                  {"(", K::Punctuation},
                  {"1.5e-3", K::Number},
                  {")", K::Punctuation},
                  {"+", K::Punctuation},
                  {"0x1Fu", K::Number},
                  {";", K::Punctuation},
                  {"// done", K::Comment}});
    EXPECT_FALSE(inComment);

    expectTokens(tokens(editor, "  #define A \"float\"", inComment),
                 {{"#define A \"float\"", K::Preprocessor}});
    expectTokens(tokens(editor, "return \"a\\\"b\" 'c'", inComment),
                 {{"return", K::Keyword}, {"\"a\\\"b\"", K::String}, {"'c'", K::String}});
}

TEST(TextEditor, BlockCommentsCarryAcrossLines) {
    using K = TextEditor::TokenKind;
    const TextEditor editor = cLikeEditor();
    bool inComment = false;
    expectTokens(tokens(editor, "float /* open", inComment),
                 {{"float", K::Keyword}, {"/* open", K::Comment}});
    EXPECT_TRUE(inComment);
    expectTokens(tokens(editor, "#still comment", inComment), {{"#still comment", K::Comment}});
    EXPECT_TRUE(inComment);
    expectTokens(tokens(editor, "end */ return", inComment),
                 {{"end */", K::Comment}, {"return", K::Keyword}});
    EXPECT_FALSE(inComment);
}

namespace {

// An ImGui context without backends in which the editor is drawn in a window at the top left.
class ImguiFrames {
public:
    ImguiFrames() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800.0f, 600.0f);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~ImguiFrames() { ImGui::DestroyContext(); }
    ImguiFrames(const ImguiFrames&) = delete;
    ImguiFrames& operator=(const ImguiFrames&) = delete;

    void frame(TextEditor& editor) {
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(600.0f, 400.0f));
        ImGui::Begin("edit", nullptr, ImGuiWindowFlags_NoDecoration);
        editor.render("TextEditor", 0.0f, 0.0f, false);
        ImGui::End();
        ImGui::Render();
    }
    // Clicks right of the end of the first line, which puts the cursor there.
    void clickEndOfFirstLine(TextEditor& editor) {
        ImGuiIO& io = ImGui::GetIO();
        const ImGuiStyle& style = ImGui::GetStyle();
        io.MousePos = ImVec2(500.0f, style.WindowPadding.y + style.FramePadding.y +
                                         0.5f * ImGui::GetFontSize());
        frame(editor);
        io.MouseDown[0] = true;
        frame(editor);
        io.MouseDown[0] = false;
        frame(editor);
    }
    // Types the characters one per frame.
    void type(TextEditor& editor, const std::string& text) {
        for (char c : text) {
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
            frame(editor);
        }
    }
    // A key pressed for one frame and released in the next.
    void press(TextEditor& editor, ImGuiKey key) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[key] = 300 + key;
        io.KeysDown[io.KeyMap[key]] = true;
        frame(editor);
        io.KeysDown[io.KeyMap[key]] = false;
        frame(editor);
    }
};

// The editor's scrolling region, a child window of "edit" (not the input's own, inside it).
ImGuiWindow* editorRegion() {
    for (ImGuiWindow* window : GImGui->Windows) {
        const std::string_view name = window->Name;
        if (name.starts_with("edit/TextEditor_") && name.find('/', 5) == std::string_view::npos) {
            return window;
        }
    }
    return nullptr;
}

// Where ImGui's text input has its cursor, in pixels from the left edge of the editor's region as
// scrolled: the font's width of the line's text before the cursor, after the frame padding.
float cursorInView(const TextEditor& editor) {
    const std::string text = editor.getText();
    const auto cursor = static_cast<std::size_t>(GImGui->InputTextState.GetCursorPos());
    const std::size_t newline = cursor == 0 ? std::string::npos : text.rfind('\n', cursor - 1);
    const std::size_t lineStart = newline == std::string::npos ? 0 : newline + 1;
    const float x = ImGui::GetFont()
                        ->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0.0f,
                                        text.data() + lineStart, text.data() + cursor)
                        .x;
    return ImGui::GetStyle().FramePadding.x + x - editorRegion()->Scroll.x;
}

} // namespace

TEST(TextEditor, NewLineTakesTheIndentationOfTheLineAbove) {
    struct Case {
        std::string text;
        bool autoIndentation;
        std::string want;
    };
    const Case cases[] = {
        {"    a", true, "    a\n    b\n    "},
        {"\t a", true, "\t a\n\t b\n\t "},
        {"a", true, "a\nb\n"},
        {"  a", false, "  a\nb\n"},
    };
    for (const Case& c : cases) {
        ImguiFrames frames;
        TextEditor editor;
        TextEditor::LanguageDefinition language;
        language.autoIndentation = c.autoIndentation;
        editor.setLanguageDefinition(language);
        editor.setText(c.text);
        frames.clickEndOfFirstLine(editor);
        frames.type(editor, "\nb\n");
        EXPECT_TRUE(editor.isTextChanged());
        EXPECT_EQ(editor.getText(), c.want) << '"' << c.text << "\" " << c.autoIndentation;
    }
}

TEST(TextEditor, EscapeLeavesTheEditorAndKeepsWhatWasTyped) {
    ImguiFrames frames;
    ImGuiIO& io = ImGui::GetIO();
    constexpr int escape = 256;
    io.KeyMap[ImGuiKey_Escape] = escape;
    TextEditor editor;
    editor.setText("void main()");
    frames.clickEndOfFirstLine(editor);
    frames.type(editor, " {}");
    ASSERT_NE(ImGui::GetActiveID(), 0u);
    io.KeysDown[escape] = true;
    frames.frame(editor);
    io.KeysDown[escape] = false;
    frames.frame(editor);
    EXPECT_EQ(ImGui::GetActiveID(), 0u);
    EXPECT_EQ(editor.getText(), "void main() {}");
}

// A line four times as wide as the editor, with tabs among its words: typing, End, Home and the
// arrows scroll the region sideways so that the cursor stays in view, also when the view was
// scrolled away from it, and clicks still land on the character drawn under the mouse.
TEST(TextEditor, TypingAndKeyMovesKeepTheCursorInViewSideways) {
    ImguiFrames frames;
    TextEditor editor;
    std::string wide = "\tfloat wide = 1.0;\t//";
    for (int i = 0; i < 40; ++i) {
        wide += " tab\tword";
    }
    editor.setText(wide + "\nvoid main() {}\n");
    frames.clickEndOfFirstLine(editor);
    ASSERT_NE(editorRegion(), nullptr);
    const float width = editorRegion()->InnerRect.GetWidth();
    ASSERT_GT(ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0.0f, wide.c_str()).x,
              3.0f * width);
    auto scrollTo = [&](float x) {
        ImGui::SetScrollX(editorRegion(), x);
        frames.frame(editor);
    };

    struct Step {
        const char* what;
        // Views scrolled away first leave the cursor out of view: the key must bring it back.
        std::function<void()> act;
    };
    const Step steps[] = {
        {"End", [&] { frames.press(editor, ImGuiKey_End); }},
        {"typing at the end", [&] { frames.type(editor, " more\ttext"); }},
        {"Home", [&] { frames.press(editor, ImGuiKey_Home); }},
        {"Right in a view scrolled to the end",
         [&] {
             scrollTo(1e6f);
             ASSERT_LT(cursorInView(editor), 0.0f);
             frames.press(editor, ImGuiKey_RightArrow);
         }},
        {"End again", [&] { frames.press(editor, ImGuiKey_End); }},
        {"Left in a view scrolled to the start",
         [&] {
             scrollTo(0.0f);
             ASSERT_GE(cursorInView(editor), width);
             frames.press(editor, ImGuiKey_LeftArrow);
         }},
        // More than the room left beyond the widest line, in one frame.
        {"a burst of typing",
         [&] {
             frames.press(editor, ImGuiKey_End);
             for (char c : std::string("\tburst of typed text")) {
                 ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
             }
             frames.frame(editor);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(step.act());
        // A scroll asked for in a frame applies in the next.
        frames.frame(editor);
        const float x = cursorInView(editor);
        EXPECT_GE(x, 0.0f);
        EXPECT_LT(x, width);
    }
    EXPECT_EQ(editor.getText(), wide + " more\ttext\tburst of typed text\nvoid main() {}\n");

    // Where the region shows the first character of "burst", a click puts the cursor before it.
    const std::string text = editor.getText();
    const std::size_t burst = text.find("burst");
    const float burstX =
        ImGui::GetFont()
            ->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0.0f, text.c_str(), text.c_str() + burst)
            .x;
    ImGuiIO& io = ImGui::GetIO();
    const ImGuiStyle& style = ImGui::GetStyle();
    io.MousePos = ImVec2(
        editorRegion()->Pos.x + style.FramePadding.x + burstX - editorRegion()->Scroll.x + 1.0f,
        editorRegion()->Pos.y + style.FramePadding.y + 0.5f * ImGui::GetFontSize());
    ASSERT_GT(io.MousePos.x, editorRegion()->Pos.x);
    frames.frame(editor);
    io.MouseDown[0] = true;
    frames.frame(editor);
    io.MouseDown[0] = false;
    frames.frame(editor);
    EXPECT_EQ(GImGui->InputTextState.GetCursorPos(), static_cast<int>(burst));
}
