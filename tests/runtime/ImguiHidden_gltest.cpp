// Debug windows built aside, between beginHidden and endHidden, within a turn's one frame.
#include "runtime/ImguiContext.h"
#include "tests/support/GlContext.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <set>
#include <string>

namespace {

class ImguiHiddenTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // init is expected to return false here, and a null IniFilename stops ImGui from loading
        // or saving window settings, so no earlier layout affects the test.
        ASSERT_FALSE(ui.init(testsupport::glContext(), 0));
        ImGui::GetIO().IniFilename = nullptr;
    }
    void TearDown() override {
        // The interface context shuts down first, before GlTest undoes its own setup.
        ui.shutdown();
        GlTest::TearDown();
    }
    static void window(const char* name) {
        ImGui::Begin(name);
        ImGui::Text("%s", name);
        ImGui::Button("press");
        ImGui::End();
    }
    ImguiContext ui;
};

} // namespace

TEST_F(ImguiHiddenTest, WindowsBuiltHiddenAreNeitherDrawnNorKeptAndTheFrameGoesOn) {
    // Several turns: a window ImGui had kept from an earlier frame would still be found by its
    // name after the last one.
    for (int turn = 0; turn < 3; ++turn) {
        ui.newFrame();
        window("before");
        ui.beginHidden();
        window("hidden");
        ui.endHidden();
        window("after");
        ui.render();
    }
    EXPECT_EQ(ImGui::FindWindowByName("hidden"), nullptr);
    for (const char* name : {"before", "after"}) {
        ImGuiWindow* shown = ImGui::FindWindowByName(name);
        ASSERT_NE(shown, nullptr) << name;
        EXPECT_TRUE(shown->Active) << name;
    }
    // The owner names of the last frame's draw lists tell which windows reached rendering.
    std::set<std::string> drawn;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int i = 0; i < data->CmdListsCount; ++i)
        drawn.insert(data->CmdLists[i]->_OwnerName);
    EXPECT_EQ(drawn.count("before"), 1u);
    EXPECT_EQ(drawn.count("after"), 1u);
    EXPECT_EQ(drawn.count("hidden"), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
