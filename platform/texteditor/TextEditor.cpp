#include "platform/texteditor/TextEditor.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cctype>
#include <cfloat>

namespace {

bool isIdentifierStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool startsWith(std::string_view text, std::size_t at, const std::string& prefix) {
    return !prefix.empty() && text.substr(at, prefix.size()) == prefix;
}

// Length of a quoted literal starting at `at`; an unterminated one runs to the line's end.
std::size_t quotedLength(std::string_view line, std::size_t at) {
    const char quote = line[at];
    std::size_t i = at + 1;
    while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            i += 2;
            continue;
        }
        if (line[i++] == quote) {
            break;
        }
    }
    return i - at;
}

// Decimal, hexadecimal and floating-point literals with their suffixes.
std::size_t numberLength(std::string_view line, std::size_t at) {
    std::size_t i = at;
    const bool hex = line.substr(at, 2) == "0x" || line.substr(at, 2) == "0X";
    if (hex) {
        i += 2;
    }
    while (i < line.size()) {
        const char c = line[i];
        const bool exponentSign =
            !hex && (c == '+' || c == '-') && i > at && (line[i - 1] == 'e' || line[i - 1] == 'E');
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || exponentSign) {
            ++i;
        } else {
            break;
        }
    }
    return i - at;
}

ImU32 colourOf(TextEditor::TokenKind kind) {
    switch (kind) {
    case TextEditor::TokenKind::Keyword:
        return IM_COL32(86, 156, 214, 255);
    case TextEditor::TokenKind::KnownIdentifier:
        return IM_COL32(197, 134, 192, 255);
    case TextEditor::TokenKind::Number:
        return IM_COL32(181, 206, 168, 255);
    case TextEditor::TokenKind::String:
        return IM_COL32(214, 157, 133, 255);
    case TextEditor::TokenKind::Comment:
        return IM_COL32(106, 153, 85, 255);
    case TextEditor::TokenKind::Preprocessor:
        return IM_COL32(155, 155, 155, 255);
    case TextEditor::TokenKind::Plain:
    case TextEditor::TokenKind::Punctuation:
        break;
    }
    return ImGui::GetColorU32(ImGuiCol_Text);
}

} // namespace

TextEditor::TokenKind TextEditor::classifyWord(std::string_view word) const {
    std::string key(word);
    if (!language.caseSensitive) {
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    if (language.keywords.count(key) != 0) {
        return TokenKind::Keyword;
    }
    if (language.identifiers.count(key) != 0) {
        return TokenKind::KnownIdentifier;
    }
    return TokenKind::Plain;
}

std::vector<TextEditor::Token> TextEditor::tokenizeLine(std::string_view line,
                                                        bool& inBlockComment) const {
    std::vector<Token> tokens;
    std::size_t i = 0;
    if (inBlockComment) {
        const std::size_t end = line.find(language.commentEnd);
        const std::size_t stop =
            end == std::string_view::npos ? line.size() : end + language.commentEnd.size();
        inBlockComment = end == std::string_view::npos;
        tokens.push_back({0, stop, TokenKind::Comment});
        i = stop;
    }
    const std::size_t firstNonBlank = line.find_first_not_of(" \t");
    if (!inBlockComment && firstNonBlank != std::string_view::npos && i <= firstNonBlank &&
        line[firstNonBlank] == language.preprocessorChar) {
        tokens.push_back({firstNonBlank, line.size() - firstNonBlank, TokenKind::Preprocessor});
        return tokens;
    }
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (startsWith(line, i, language.singleLineComment)) {
            tokens.push_back({i, line.size() - i, TokenKind::Comment});
            break;
        }
        if (startsWith(line, i, language.commentStart)) {
            const std::size_t end =
                line.find(language.commentEnd, i + language.commentStart.size());
            const std::size_t stop =
                end == std::string_view::npos ? line.size() : end + language.commentEnd.size();
            inBlockComment = end == std::string_view::npos;
            tokens.push_back({i, stop - i, TokenKind::Comment});
            i = stop;
            continue;
        }
        Token token{i, 1, TokenKind::Punctuation};
        if (c == '"' || c == '\'') {
            token = {i, quotedLength(line, i), TokenKind::String};
        } else if (isIdentifierStart(c)) {
            std::size_t end = i;
            while (end < line.size() && isIdentifierChar(line[end])) {
                ++end;
            }
            token = {i, end - i, classifyWord(line.substr(i, end - i))};
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < line.size() &&
                    std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
            token = {i, numberLength(line, i), TokenKind::Number};
        }
        tokens.push_back(token);
        i += token.length;
    }
    return tokens;
}

int TextEditor::onInputEvent(ImGuiInputTextCallbackData* data) {
    auto* editor = static_cast<TextEditor*>(data->UserData);
    // A newline just typed takes the indentation of the line above it.
    const bool newlineTyped = data->BufTextLen == editor->lastLength + 1 &&
                              data->CursorPos == editor->cursor + 1 && data->CursorPos > 0 &&
                              data->Buf[data->CursorPos - 1] == '\n';
    if (editor->language.autoIndentation && newlineTyped) {
        int lineStart = data->CursorPos - 1;
        while (lineStart > 0 && data->Buf[lineStart - 1] != '\n') {
            --lineStart;
        }
        int indentEnd = lineStart;
        while (data->Buf[indentEnd] == ' ' || data->Buf[indentEnd] == '\t') {
            ++indentEnd;
        }
        if (indentEnd > lineStart) {
            const std::string indent(data->Buf + lineStart, data->Buf + indentEnd);
            data->InsertChars(data->CursorPos, indent.c_str());
        }
    }
    editor->lastLength = data->BufTextLen;
    editor->cursor = data->CursorPos;
    return 0;
}

void TextEditor::render(const char* title, float width, float height, bool border) {
    textChanged = false;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::GetStyleColorVec4(ImGuiCol_FrameBg));
    ImGui::BeginChild(title, ImVec2(width, height), border,
                      ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoMove);
    ImGui::PopStyleColor();

    ImFont* font = ImGui::GetFont();
    const float fontSize = ImGui::GetFontSize();
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    int lineCount = 1;
    float widest = 0.0f;
    for (std::size_t start = 0;;) {
        const std::size_t end = buffer.find('\n', start);
        const char* lineEnd = buffer.data() + (end == std::string::npos ? buffer.size() : end);
        widest = std::max(
            widest, font->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, buffer.data() + start, lineEnd).x);
        if (end == std::string::npos) {
            break;
        }
        ++lineCount;
        start = end + 1;
    }

    // The input is as large as its text, so it never scrolls itself: this child region scrolls,
    // and the coloured text drawn below stays where the input places its glyphs.
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const ImVec2 inputSize(std::max(available.x, widest + 2.0f * padding.x + fontSize * 2.0f),
                           std::max(available.y, (lineCount + 1) * fontSize + 2.0f * padding.y));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    const int cursorBefore = cursor;
    // ESC leaves the editor and keeps what was typed: the text input's own ESC would put back
    // the text it had when it was entered, all edits since lost.
    if (ImGui::GetActiveID() == ImGui::GetID("##text") &&
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        ImGui::ClearActiveID();
    }
    textChanged = ImGui::InputTextMultiline("##text", &buffer, inputSize,
                                            ImGuiInputTextFlags_AllowTabInput |
                                                ImGuiInputTextFlags_CallbackAlways,
                                            &TextEditor::onInputEvent, this);
    ImGui::PopStyleColor(2);
    const bool active = ImGui::IsItemActive();
    if (!active) {
        // The next activation starts a fresh event history: no indentation on its first event.
        lastLength = -1;
    }

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 textOrigin(origin.x + padding.x, origin.y + padding.y);
    const float clipTop = ImGui::GetWindowPos().y;
    const float clipBottom = clipTop + ImGui::GetWindowHeight();
    bool inBlockComment = false;
    int line = 0;
    float cursorX = 0.0f;
    float cursorY = -1.0f;
    for (std::size_t start = 0;; ++line) {
        const std::size_t end = buffer.find('\n', start);
        const std::size_t stop = end == std::string::npos ? buffer.size() : end;
        const std::string_view text(buffer.data() + start, stop - start);
        const float y = textOrigin.y + line * fontSize;
        // Tokenised even when off screen, so block comments carry over correctly.
        const auto tokens = tokenizeLine(text, inBlockComment);
        if (y + fontSize >= clipTop && y <= clipBottom) {
            for (const Token& token : tokens) {
                const char* begin = text.data() + token.begin;
                const float x = font->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, text.data(), begin).x;
                draw->AddText(font, fontSize, ImVec2(textOrigin.x + x, y), colourOf(token.kind),
                              begin, begin + token.length);
            }
        }
        if (active && cursor >= static_cast<int>(start) && cursor <= static_cast<int>(stop)) {
            cursorX =
                font->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, text.data(), buffer.data() + cursor).x;
            cursorY = y;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }

    if (active && cursorY >= 0.0f) {
        // The input's own cursor is drawn in the transparent text colour.
        const ImVec2 top(textOrigin.x + cursorX, cursorY);
        draw->AddLine(top, ImVec2(top.x, top.y + fontSize), ImGui::GetColorU32(ImGuiCol_Text));
        // Keep the cursor in view after keyboard moves; the wheel scrolls freely otherwise.
        if (cursor != cursorBefore || textChanged) {
            const ImVec2 windowPos = ImGui::GetWindowPos();
            const ImVec2 windowSize = ImGui::GetWindowSize();
            if (top.y < windowPos.y) {
                ImGui::SetScrollY(ImGui::GetScrollY() - (windowPos.y - top.y));
            } else if (top.y + fontSize > windowPos.y + windowSize.y - fontSize) {
                ImGui::SetScrollY(ImGui::GetScrollY() +
                                  (top.y + 2.0f * fontSize - windowPos.y - windowSize.y));
            }
        }
    }
    ImGui::EndChild();
}
