/*
 * Checks how the setup dialog's state is made from a list of monitors and then rebuilt by
 * updateSetupDialogLists, which returns whether it rebuilt the lists. Each test fills the
 * fixture's monitors, calls start, runs a first update as the dialog's first frame does, then
 * changes a selection as a click would and updates again. The expectations pin the rules: sizes
 * merged in first-seen order, the highest rate of the chosen size, and fallbacks when the current
 * mode is unlisted or a monitor has no modes.
 */
#include "runtime/SetupDialogState.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <deque>

namespace {

// Monitors built from plain mode tables; the modes live as long as the fixture.
class SetupDialogStateTest : public ::testing::Test {
protected:
    struct Mode {
        int w, h, bits, hz;
    };

    // Adds a monitor with the given modes; `current` indexes the current mode, or -1 for a
    // current mode that is not among the listed ones.
    void addMonitor(const std::string& label, std::vector<Mode> list, int current,
                    Mode unlisted = {0, 0, 8, 0}) {
        MonitorInfo info;
        info.label = label;
        for (const Mode& m : list)
            info.modes.push_back(&store(m));
        // With current at -1 the current mode points at a stored mode that no list holds; by
        // default that is 0x0 with 8 bits and rate 0.
        info.currentMode = current >= 0 ? info.modes[current] : &store(unlisted);
        monitors.push_back(info);
    }

    const GLFWvidmode& store(const Mode& m) {
        // Red, green and blue all get m.bits; a deque keeps earlier elements in place as more are
        // added, so the pointers held in MonitorInfo stay valid.
        return modes.emplace_back(GLFWvidmode{m.w, m.h, m.bits, m.bits, m.bits, m.hz});
    }

    SetupDialogState start(glm::ivec2 size = {0, 0}) {
        return makeSetupDialogState(monitors, size, true, false, false, 1.0f);
    }

    std::deque<GLFWvidmode> modes;
    std::vector<MonitorInfo> monitors;
};

TEST_F(SetupDialogStateTest, FirstFrameMergesSizesAndPicksHighestRateOfCurrentMode) {
    addMonitor("screen (0, 0)",
               {{1280, 720, 8, 60},
                {1920, 1080, 8, 144},
                {1280, 720, 8, 50},
                {1920, 1080, 8, 60},
                {1920, 1080, 8, 75}},
               3);
    // The size the script gives does not reach the dialog: the first frame takes the mode.
    SetupDialogState state = start({800, 600});
    ASSERT_TRUE(updateSetupDialogLists(state, monitors));

    // The five modes' sizes merge without duplicates in first-seen order, so the current 1920x1080
    // mode is entry 1.
    EXPECT_EQ(state.resolutions, (std::vector<glm::ivec2>{{1280, 720}, {1920, 1080}}));
    EXPECT_EQ(state.size, glm::ivec2(1920, 1080));
    EXPECT_EQ(state.selectedResolution, 1);
    EXPECT_EQ(state.refreshRates, (std::set<int>{60, 75, 144}));
    // The rates are those of the chosen size (60, 75 and 144), and the highest is picked, not the
    // current mode's 60.
    EXPECT_EQ(state.refreshRate, 144);
    EXPECT_EQ(state.bitDepths, (std::vector<glm::ivec3>{{8, 8, 8}}));
    EXPECT_EQ(state.selectedBpp, 0);
    EXPECT_EQ(state.resolutionLabels,
              (std::map<int, std::string>{{0, "1280x720"}, {1, "1920x1080"}}));
    EXPECT_EQ(state.bppLabels, (std::map<int, std::string>{{0, "R8G8B8 (24 bpp)"}}));
    EXPECT_EQ(state.refreshLabels,
              (std::map<int, std::string>{{60, "60 hz"}, {75, "75 hz"}, {144, "144 hz"}}));
    EXPECT_EQ(state.monitorLabels, std::vector<std::string>{"screen (0, 0)"});

    // Nothing changed: no rebuild, and a rate the viewer picked stays.
    state.refreshRate = 60;
    EXPECT_FALSE(updateSetupDialogLists(state, monitors));
    EXPECT_EQ(state.refreshRate, 60);
}

TEST_F(SetupDialogStateTest, ChoosingAResolutionRebuildsItsRates) {
    addMonitor("a", {{1280, 720, 8, 60}, {1280, 720, 8, 50}, {1920, 1080, 8, 144}}, 2);
    SetupDialogState state = start();
    updateSetupDialogLists(state, monitors);

    state.selectedResolution = 0; // what clicking "1280x720" does
    state.size = state.resolutions[0];
    ASSERT_TRUE(updateSetupDialogLists(state, monitors));
    EXPECT_EQ(state.refreshRates, (std::set<int>{50, 60}));
    // Of 1280x720's rates 50 and 60 the higher is taken, and previousResolution follows the
    // selection so that the next update sees no change.
    EXPECT_EQ(state.refreshRate, 60);
    EXPECT_EQ(state.selectedResolution, 0);
    EXPECT_EQ(state.previousResolution, 0);
}

TEST_F(SetupDialogStateTest, TwoBitDepthsListedInOrderLastShownChosenBitsKept) {
    addMonitor("a", {{1920, 1080, 8, 60}, {1920, 1080, 10, 60}, {1280, 720, 6, 60}}, 0);
    SetupDialogState state = start();
    updateSetupDialogLists(state, monitors);
    // Only 1920x1080's depths are listed: the 6-bit mode belongs to the other size.
    EXPECT_EQ(state.bitDepths, (std::vector<glm::ivec3>{{8, 8, 8}, {10, 10, 10}}));
    EXPECT_EQ(state.bppLabels.at(1), "R10G10B10 (30 bpp)");
    EXPECT_EQ(state.selectedBpp, 1);
    EXPECT_EQ(state.bits, glm::ivec3(8)); // the current mode's, not the shown entry's

    state.selectedBpp = 0; // clicking the first entry
    state.bits = state.bitDepths[0];
    ASSERT_TRUE(updateSetupDialogLists(state, monitors));
    EXPECT_EQ(state.bitDepths.size(), 2u);
    // The rebuild shows the last entry again, and the stored bits stay those of the current mode.
    EXPECT_EQ(state.selectedBpp, 1);
    EXPECT_EQ(state.bits, glm::ivec3(8));
}

TEST_F(SetupDialogStateTest, MonitorChangeTakesThatMonitorsCurrentMode) {
    addMonitor("a", {{1920, 1080, 8, 60}}, 0);
    addMonitor("b", {{1024, 768, 8, 60}, {1280, 1024, 8, 75}, {1280, 1024, 8, 60}}, 2);
    SetupDialogState state = start();
    updateSetupDialogLists(state, monitors);

    state.selectedMonitor = 1;
    ASSERT_TRUE(updateSetupDialogLists(state, monitors));
    EXPECT_EQ(state.size, glm::ivec2(1280, 1024));
    // Monitor b's current mode, index 2, is 1280x1024 at 60 Hz, the second merged size; of that
    // size's rates 60 and 75 the higher wins.
    EXPECT_EQ(state.selectedResolution, 1);
    EXPECT_EQ(state.refreshRate, 75);
    EXPECT_EQ(state.previousMonitor, 1);
}

TEST_F(SetupDialogStateTest, UnlistedCurrentModeFallsBackToFirstListedSize) {
    addMonitor("a", {{1024, 768, 8, 60}, {1024, 768, 8, 70}, {800, 600, 8, 60}}, -1,
               {1366, 768, 8, 60});
    SetupDialogState state = start();
    updateSetupDialogLists(state, monitors);
    // 1366x768 is not among the listed modes, so the first listed size is taken, with 70 as the
    // higher of its two rates.
    EXPECT_EQ(state.size, glm::ivec2(1024, 768));
    EXPECT_EQ(state.selectedResolution, 0);
    EXPECT_EQ(state.refreshRate, 70);
    EXPECT_EQ(state.selectedBpp, 0);
}

TEST_F(SetupDialogStateTest, MonitorWithoutModesLeavesNoPreference) {
    addMonitor("a", {}, -1, {1366, 768, 8, 60});
    SetupDialogState state = start();
    updateSetupDialogLists(state, monitors);
    EXPECT_TRUE(state.resolutions.empty());
    // With no modes no rate is preferred (-1), and the size stays that of the unlisted current
    // mode.
    EXPECT_EQ(state.refreshRate, -1);
    EXPECT_EQ(state.size, glm::ivec2(1366, 768));
}

TEST_F(SetupDialogStateTest, StartingSizeNeedsBothComponents) {
    addMonitor("a", {{1920, 1080, 8, 60}}, 0);
    struct Case {
        glm::ivec2 given, expected;
    };
    // A given size replaces the current mode's only when both its width and height are nonzero.
    for (const Case& c : {Case{{0, 0}, {1920, 1080}}, Case{{1024, 0}, {1920, 1080}},
                          Case{{0, 768}, {1920, 1080}}, Case{{1024, 768}, {1024, 768}}}) {
        SetupDialogState state = start(c.given);
        EXPECT_EQ(state.size, c.expected) << c.given.x << "x" << c.given.y;
        EXPECT_EQ(state.bits, glm::ivec3(8));
        EXPECT_EQ(state.refreshRate, -1);
        EXPECT_EQ(state.selectedMonitor, 0);
    }
}

} // namespace
