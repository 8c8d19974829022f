#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct ImGuiInputTextCallbackData;

// A small source-code editor for the debug interface: a multi-line ImGui text input whose text
// is drawn coloured by a language definition. Text can be set and read without an ImGui
// context.
class TextEditor {
public:
    // Splits a line into the language's tokens.
    enum class Tokenizer {
        // After blanks, tries a string literal, a character literal, an identifier, a number,
        // then punctuation.
        CStyle,
    };

    struct Identifier {
        std::string declaration;
    };

    struct LanguageDefinition {
        std::string name;
        std::unordered_set<std::string> keywords;
        // Built-in functions and variables, with a declaration text each.
        std::unordered_map<std::string, Identifier> identifiers;
        Tokenizer tokenizer = Tokenizer::CStyle;
        std::string commentStart = "/*";
        std::string commentEnd = "*/";
        std::string singleLineComment = "//";
        char preprocessorChar = '#';
        bool caseSensitive = true;
        bool autoIndentation = true;
    };

    enum class TokenKind {
        Plain,
        Keyword,
        KnownIdentifier,
        Number,
        String,
        Punctuation,
        Comment,
        Preprocessor,
    };

    struct Token {
        std::size_t begin;
        std::size_t length;
        TokenKind kind;
    };

    void setLanguageDefinition(const LanguageDefinition& definition) { language = definition; }
    const LanguageDefinition& getLanguageDefinition() const { return language; }
    void setTabSize(int size) { tabSize = size; }
    int getTabSize() const { return tabSize; }
    void setShowWhitespaces(bool show) { showWhitespaces = show; }
    bool isShowingWhitespaces() const { return showWhitespaces; }

    void setText(const std::string& text) { buffer = text; }
    // The whole text, lines joined by '\n'.
    const std::string& getText() const { return buffer; }
    // Whether the user changed the text during the last render.
    bool isTextChanged() const { return textChanged; }

    // Draws the editor as a child region titled `title` of the given size (0 takes the
    // available space) and handles keyboard and mouse editing. Needs an ImGui frame.
    void render(const char* title, float width, float height, bool border);

    // Tokens of one line; inBlockComment carries an unfinished block comment from line to line.
    std::vector<Token> tokenizeLine(std::string_view line, bool& inBlockComment) const;
    // How the language classifies a whole word.
    TokenKind classifyWord(std::string_view word) const;

private:
    // Called by the text input while it is active.
    static int onInputEvent(ImGuiInputTextCallbackData* data);

    LanguageDefinition language;
    int tabSize = 4;
    bool showWhitespaces = true;
    std::string buffer;
    bool textChanged = false;
    // Kept from the input's last event: cursor byte offset and text length (to spot a newline
    // just typed, for auto-indentation).
    int cursor = 0;
    int lastLength = -1;
};
