// The sample production's greets list (demo/greets.json) as the greetings part reads it.
#include "parts/GreetsLayout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> sampleGreets() {
    return readGreetsList(std::string(DEMO_SOURCE_DIR) + "/demo/greets.json");
}

TEST(DemoGreets, NamesAreDistinctAndEveryCardShowsText) {
    std::vector<std::string> names = sampleGreets();
    ASSERT_GE(names.size(), 2u);
    // Equal names would share one cached layout, and with it the anchor of one column.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const std::string& name : names)
        EXPECT_NE(name.find_first_not_of(" \n"), std::string::npos) << "'" << name << "'";
}

TEST(DemoGreets, NamesAreInventedNotThoseOfRealGroups) {
    // Real groups the list once greeted; the production uses invented names only.
    const std::set<std::string> real = {"Adapt",      "Brainstorm", "Conspiracy", "Fairlight",
                                        "Farbrausch", "Logicoma",   "Mercury",    "Razor 1911",
                                        "Still",      "Titan",      "TRSi"};
    for (const std::string& name : sampleGreets())
        EXPECT_EQ(real.count(name), 0u) << name;
}

} // namespace
