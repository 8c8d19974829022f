#include "platform/texteditor/TextEditor.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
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
};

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
