#include "platform/texteditor/TextEditor.h"

#include <gtest/gtest.h>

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
