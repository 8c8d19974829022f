/*
 * Tests two helpers of the demo parts. findPartSection looks up a part's entry in the script's
 * "demoparts" object and returns a pointer into the script itself, or null; a "demoparts" that is
 * not an object makes it throw a runtime_error naming scriptPath. writeLoadingText writes a title
 * line, then 120 characters drawn from four, taking at least 120 ms to do so.
 */
#include "runtime/DemoParts.h"

#include "runtime/DemoScript.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using nlohmann::json;

TEST(PartSection, FoundWithoutChangingTheScript) {
    struct Case {
        const char* what;
        json script;
        const json* expected; // null: no section
    };
    const json rings = {{"mainFrag", "shaders/rings.frag"}};
    const Case cases[] = {
        {"no demoparts", {{"duration", 10}}, nullptr},
        {"null demoparts", {{"demoparts", nullptr}}, nullptr},
        {"other parts only", {{"demoparts", {{"twister", json::object()}}}}, nullptr},
        {"the part's section", {{"demoparts", {{"rings", rings}, {"twister", 1}}}}, &rings},
        {"a null section", {{"demoparts", {{"rings", nullptr}}}}, nullptr},
    };
    // Each case is copied, so the lookup works on its own script, and comparing it with `before`
    // catches any key the lookup adds.
    for (Case c : cases) {
        const json before = c.script;
        json* section = findPartSection(c.script, "rings");
        // A save after start-up writes the script as it was loaded.
        EXPECT_EQ(c.script, before) << c.what;
        if (!c.expected) {
            // A null pointer and a pointer to a null entry both count as no section.
            EXPECT_TRUE(section == nullptr || section->is_null()) << c.what;
            continue;
        }
        ASSERT_NE(section, nullptr) << c.what;
        EXPECT_EQ(*section, *c.expected) << c.what;
        // The script's own entry, not a copy.
        EXPECT_EQ(section, &c.script["demoparts"]["rings"]) << c.what;
    }
}

TEST(PartSection, DemopartsThatIsNoObjectNamesTheFileAndKey) {
    // The error message reads the global scriptPath, so it is set to a known value here and
    // restored at the end for the tests that follow.
    const std::string savedPath = scriptPath;
    scriptPath = "prod/script.json";
    for (json value : {json::array({1, 2}), json(3), json("rings")}) {
        json script = {{"demoparts", value}};
        try {
            findPartSection(script, "rings");
            ADD_FAILURE() << value << ": no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(),
                         "demo script \"prod/script.json\": key \"demoparts\" is not an object");
        }
    }
    scriptPath = savedPath;
}

TEST(LoadingText, TitleThen120RandomDotsOneAMillisecond) {
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    writeLoadingText(out);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // At least 120 ms: one millisecond for each dot.
    EXPECT_GE(elapsed, std::chrono::milliseconds(120));

    const std::string title = "loading screens for z4ovid\n";
    const std::string text = out.str();
    // The title (27 characters with its newline), 120 dots and a final newline: 148 characters in
    // all.
    ASSERT_EQ(text.size(), title.size() + 120 + 1) << text;
    EXPECT_EQ(text.substr(0, title.size()), title);
    EXPECT_EQ(text.back(), '\n');
    const std::string dots = text.substr(title.size(), 120);
    EXPECT_EQ(dots.find_first_not_of(".,*'"), std::string::npos) << dots;
    // Picked at random: all four characters show in 120 picks (missing one has odds of 1e-14).
    EXPECT_EQ(std::set<char>(dots.begin(), dots.end()), (std::set<char>{'.', ',', '*', '\''}))
        << dots;
}

} // namespace
