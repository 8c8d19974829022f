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

// The size of a text input that holds `text` without scrolling and fills `available`: as wide
// as the widest line and two characters more, as high as the lines and one more.
ImVec2 inputSizeFor(const std::string& text, ImVec2 available) {
    ImFont* font = ImGui::GetFont();
    const float fontSize = ImGui::GetFontSize();
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    int lineCount = 1;
    float widest = 0.0f;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        const char* lineEnd = text.data() + (end == std::string::npos ? text.size() : end);
        widest = std::max(
            widest, font->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, text.data() + start, lineEnd).x);
        if (end == std::string::npos) {
            break;
        }
        ++lineCount;
        start = end + 1;
    }
    return ImVec2(std::max(available.x, widest + 2.0f * padding.x + fontSize * 2.0f),
                  std::max(available.y, (lineCount + 1) * fontSize + 2.0f * padding.y));
}

// Scrolls the current window so that a cursor whose top is at `top` shows clear of its scroll
// bars: sideways in steps of a quarter of the width, as ImGui's single-line inputs do, so that
// typing on scrolls seldom and keeps text on both sides in view; down with a line to spare.
void scrollToShow(ImVec2 top, float lineHeight) {
    const ImRect view = ImGui::GetCurrentWindow()->InnerRect;
    const float step = 0.25f * view.GetWidth();
    if (top.x < view.Min.x) {
        ImGui::SetScrollX(std::max(0.0f, ImGui::GetScrollX() - (view.Min.x - top.x) - step));
    } else if (top.x >= view.Max.x) {
        ImGui::SetScrollX(ImGui::GetScrollX() + (top.x - view.Max.x) + step);
    }
    if (top.y < view.Min.y) {
        ImGui::SetScrollY(ImGui::GetScrollY() - (view.Min.y - top.y));
    } else if (top.y + 2.0f * lineHeight > view.Max.y) {
        // Never past the cursor's top, in a view less than two lines high.
        const float down = std::min(top.y + 2.0f * lineHeight - view.Max.y, top.y - view.Min.y);
        if (down > 0.0f) {
            ImGui::SetScrollY(ImGui::GetScrollY() + down);
        }
    }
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
    // The input is as large as its text, so it never scrolls itself: this child region scrolls,
    // and the coloured text drawn below stays where the input places its glyphs. Its own
    // sideways scroll is off as well: text typed in one frame may outgrow the room left beyond
    // the widest line, and the input would shift its glyphs, and where clicks land, away from
    // the coloured text for good.
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const ImVec2 inputSize = inputSizeFor(buffer, available);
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
                                                ImGuiInputTextFlags_NoHorizontalScroll |
                                                ImGuiInputTextFlags_CallbackAlways,
                                            &TextEditor::onInputEvent, this);
    ImGui::PopStyleColor(2);
    const bool active = ImGui::IsItemActive();
    if (!active) {
        // The next activation starts a fresh event history: no indentation on its first event.
        lastLength = -1;
    }
    if (textChanged) {
        // A scroll applies in the next frame, clamped to the content of this one: the content
        // takes in the text as edited, so that the cursor at its end can be scrolled into view.
        const ImVec2 edited = inputSizeFor(buffer, available);
        if (edited.x > inputSize.x || edited.y > inputSize.y) {
            ImGui::SetCursorScreenPos(origin);
            ImGui::Dummy(edited);
        }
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
            // Measured on from token to token: a long line is measured once, not once a token.
            float x = 0.0f;
            const char* measured = text.data();
            for (const Token& token : tokens) {
                const char* begin = text.data() + token.begin;
                x += font->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, measured, begin).x;
                measured = begin;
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
        // Typing and keyboard moves bring the cursor into view; the wheel and the scroll bars
        // scroll freely otherwise.
        if (cursor != cursorBefore || textChanged) {
            scrollToShow(top, fontSize);
        }
    }
    ImGui::EndChild();
}
