#pragma once

#include <string>
#include <vector>

namespace platform {

// Splits a parameter text into argument words: white space separates words, double quotes group
// a run of text (white space included) into the word and are themselves dropped. An unclosed
// quote runs to the end of the text. No other character is special, so no shell rule applies.
std::vector<std::string> splitWords(const std::string& text);

} // namespace platform
