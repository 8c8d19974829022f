// The timeline window at its default size and place shows every control.
#include "runtime/ITimer.h"
#include "runtime/Timeline.h"
#include "tests/gl/ImguiTest.h"

#include <string>

namespace {

// Each test builds a fresh ImGui context for every display size, so the timeline window's
// first-use size and place apply again. Those defaults are then checked at each size.
class TimelineLayoutTest : public imguitest::ImguiTest {
protected:
    // A fresh context: the window's default size and place apply once per context.
    void freshContext(int width, int height) {
        ImGui::DestroyContext();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // With no ini file, ImGui neither loads nor saves window positions, so a place saved by an
        // earlier run cannot override the defaults under test.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(float(width), float(height));
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Building the font atlas is what a new context needs before its first frame; the returned
        // pixels are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        demoWindow.framebufferWidth = width;
        demoWindow.framebufferHeight = height;
    }
    ITimer clock;
    Timeline timeline;
};

} // namespace

TEST_F(TimelineLayoutTest, EveryControlShowsAtTheBottomWithoutScrolling) {
    // Display sizes of 16:9, from small to full HD, each in its own fresh context.
    const int sizes[][2] = {{320, 180}, {640, 360}, {1280, 720}, {1920, 1080}};
    // Per the duration argument of init, the timeline gets 40 s and starts playing.
    timeline.init(&clock, 40.0, false, TimelinePlaying);
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        freshContext(w, h);
        // A window new to ImGui sizes its contents over its first frames.
        for (int frame = 0; frame < 3; ++frame)
            plainFrame([this] { timeline.drawWindow(); });
        ImGuiWindow* window = ImGui::FindWindowByName("timeline");
        ASSERT_NE(window, nullptr);
        const ImGuiStyle& style = ImGui::GetStyle();
        EXPECT_FLOAT_EQ(window->Pos.x, 0.0f);
        // Bottom-anchored means the lower edge lands on the display's height, for example 0 + 180
        // = 180 at 320x180.
        EXPECT_FLOAT_EQ(window->Pos.y + window->Size.y, float(h)) << "not at the bottom";
        EXPECT_FALSE(window->ScrollbarY) << "\"duration\" is below the fold";
        EXPECT_FLOAT_EQ(window->ScrollMax.y, 0.0f);
        // The content's height plus padding above and below and the title bar must fit the window:
        // every row shows without scrolling.
        EXPECT_LE(window->ContentSize.y + 2.0f * style.WindowPadding.y + window->TitleBarHeight(),
                  window->Size.y);
        // The first row (slider, "start", "stop", "still") fits the width.
        EXPECT_LE(window->ContentSize.x + 2.0f * style.WindowPadding.x, window->Size.x);
    }
}

TEST_F(TimelineLayoutTest, ReturnsToTheBottomWhenTheWindowSizeChanges) {
    // Each size differs from the one before, so the window both shrinks and grows across the
    // steps.
    const int sizes[][2] = {{640, 360}, {320, 180}, {1920, 1080}, {1280, 720}};
    timeline.init(&clock, 40.0, false, TimelinePlaying);
    freshContext(1280, 720);
    for (int frame = 0; frame < 3; ++frame)
        plainFrame([this] { timeline.drawWindow(); });
    ImGuiWindow* window = ImGui::FindWindowByName("timeline");
    ASSERT_NE(window, nullptr);
    // A place the viewer chose holds while the size does not change.
    ImGui::SetWindowPos("timeline", ImVec2(100.0f, 100.0f));
    plainFrame([this] { timeline.drawWindow(); });
    EXPECT_FLOAT_EQ(window->Pos.y, 100.0f);

    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // The context is kept, so only the size change can bring the window back to the bottom.
        ImGui::GetIO().DisplaySize = ImVec2(float(w), float(h));
        demoWindow.framebufferWidth = w;
        demoWindow.framebufferHeight = h;
        for (int frame = 0; frame < 3; ++frame)
            plainFrame([this] { timeline.drawWindow(); });
        EXPECT_FLOAT_EQ(window->Pos.x, 0.0f);
        EXPECT_FLOAT_EQ(window->Pos.y + window->Size.y, float(h)) << "not at the bottom";
        // The width is 95 % of the display, for example 0.95 × 640 = 608.
        EXPECT_FLOAT_EQ(window->Size.x, 0.95f * float(w));
        EXPECT_LE(window->ContentSize.x + 2.0f * ImGui::GetStyle().WindowPadding.x, window->Size.x);
    }
}
