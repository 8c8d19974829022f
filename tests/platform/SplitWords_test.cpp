/*
 * Checks that platform::splitWords splits text at spaces, tabs and newlines, keeps double-quoted
 * text as one word without its quotes (an empty pair gives an empty word, an unclosed group runs
 * to the end), and leaves shell characters as plain text.
 */
#include "platform/process/SplitWords.h"

#include <gtest/gtest.h>

using platform::splitWords;
using Words = std::vector<std::string>;

TEST(SplitWords, WhiteSpaceSeparatesAndDoubleQuotesGroup) {
    struct Case {
        const char* text;
        Words words;
    };
    // Only double quotes group: in the last case 'x y' splits into 'x and y'.
    const Case cases[] = {
        {"", {}},
        {"   \t\n ", {}},
        {"-c:v libx264", {"-c:v", "libx264"}},
        {"  -c:v\tlibx264  -crf 18 ", {"-c:v", "libx264", "-crf", "18"}},
        {"-metadata title=\"My demo\" -c:v libx264",
         {"-metadata", "title=My demo", "-c:v", "libx264"}},
        {"\"two words\"", {"two words"}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"unclosed group", {"unclosed group"}},
        // Shell characters are plain text: nothing here is ever run.
        {"; rm -rf $HOME `id` 'x y'", {";", "rm", "-rf", "$HOME", "`id`", "'x", "y'"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitWords(c.text), c.words) << "text: " << c.text;
    }
}
