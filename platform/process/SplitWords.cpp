/*
 * Walks the text once, flipping a quoted flag at each double quote and closing a word at unquoted
 * white space or at the end.
 */
#include "platform/process/SplitWords.h"

#include <cctype>

namespace platform {

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true; // "" is an empty word of its own
        } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    // Keeps the last word when the text ends without white space, as in a"b c" giving the one word
    // ab c, or ends inside an unclosed quote.
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

} // namespace platform
