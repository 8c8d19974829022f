/*
 * Drives the timeline window with simulated ImGui input: clicks at computed points, typed
 * characters and held keys, each followed by a frame through plainFrame. StillClock moves only
 * when told, and CountingMusic counts pauses. SetUp points the global rocketContext at this clock,
 * timeline and music, so the window's buttons act on them. TearDown restores the context and
 * playing flag captured when the fixture was built.
 */
#include "runtime/DemoScript.h"
#include "runtime/ITimer.h"
#include "runtime/MusicPlayer.h"
#include "runtime/RocketCallbacks.h"
#include "runtime/Timeline.h"
#include "tests/gl/ImguiTest.h"
#include "tests/runtime/PlayerFiles.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::slurp;

// Time changes only through setTime or by assigning now, so every frame sees the same time. play
// and pause only flip the inherited playing flag that isPlaying reads.
struct StillClock : ITimer {
    double now = 0.0;
    double getTime() override { return now; }
    bool setTime(double s) override { return now = s, true; }
    bool play() override {
        playing = true;
        return true;
    }
    bool pause() override {
        playing = false;
        return true;
    }
};

struct CountingMusic : MusicPlayer {
    int pauses = 0;
    // Only pause is counted; the stop test expects exactly one.
    bool pause() override { return ++pauses, true; }
};

class TimelineWindowTest : public imguitest::ImguiTest {
protected:
    void SetUp() override {
        ImguiTest::SetUp();
        ImGuiIO& io = ImGui::GetIO();
        // Maps ImGui's Enter and Backspace to these KeysDown indices, so setting KeysDown at an
        // index reads as that key.
        io.KeyMap[ImGuiKey_Enter] = enterKey;
        io.KeyMap[ImGuiKey_Backspace] = backspaceKey;
        io.DisplaySize = ImVec2(1000.0f, 800.0f);
        // Both the file and demoScript start from duration 10. The duration test reads this same
        // file back to see what Enter saved.
        scriptPath = dir.write("script.json", R"({"duration": 10, "prodMode": false})");
        demoScript = nlohmann::json::parse(slurp(scriptPath));
        timeline.init(&clock, 10.0, false, TimelinePlaying);
        // The window's buttons go through the play-state callbacks, as in the player, which
        // move this clock, this timeline and this music.
        rocketContext = {&clock, &timeline, &music};
    }
    // Restores the globals so the next test, or the player code, does not keep pointers into this
    // fixture.
    void TearDown() override {
        rocketContext = savedContext;
        rocketCallbacks.playing = savedPlaying;
        ImguiTest::TearDown();
    }
    void draw() {
        plainFrame([this] { timeline.drawWindow(); });
    }
    // The queued characters are all taken by the one frame that follows.
    void type(const char* text) {
        for (const char* c = text; *c; ++c)
            ImGui::GetIO().AddInputCharacter(*c);
        draw();
    }
    // Enter is held for one frame and released on the next, giving the field a single press.
    void pressEnter() {
        ImGui::GetIO().KeysDown[enterKey] = true;
        draw();
        ImGui::GetIO().KeysDown[enterKey] = false;
        draw();
    }

    static constexpr int enterKey = 257;
    static constexpr int backspaceKey = 259;
    testsupport::TempDir dir;
    StillClock clock;
    CountingMusic music;
    Timeline timeline;
    // These are captured at construction, before SetUp overwrites rocketContext.
    const RocketContext savedContext = rocketContext;
    const bool savedPlaying = rocketCallbacks.playing;
};

} // namespace

TEST_F(TimelineWindowTest, TypedDurationTakesEffectOnEnterAndIsSaved) {
    draw();
    // The input stands on the second line of the window.
    ImGuiWindow* window = ImGui::FindWindowByName("timeline");
    ImGuiID field = window->GetID("duration");
    const ImGuiStyle& style = ImGui::GetStyle();
    // The point is 20 px inside the left padding, and down by the title bar, the padding, the
    // first row, the item spacing and half a row: the middle of the second row.
    ImVec2 at(window->Pos.x + style.WindowPadding.x + 20.0f,
              window->Pos.y + window->TitleBarHeight() + style.WindowPadding.y +
                  ImGui::GetFrameHeight() + style.ItemSpacing.y + ImGui::GetFrameHeight() / 2.0f);
    click(at, [this] { timeline.drawWindow(); });
    plainFrame([this] { timeline.drawWindow(); });
    ASSERT_EQ(ImGui::GetActiveID(), field);
    ImGuiIO& io = ImGui::GetIO();
    // Each backspace is pressed for one frame and released for one. Sixteen of them leave the
    // field empty, whatever text it showed for 10.
    for (int i = 0; i < 16; ++i) {
        io.KeysDown[backspaceKey] = true;
        draw();
        io.KeysDown[backspaceKey] = false;
        draw();
    }
    type("30");
    EXPECT_EQ(timeline.getDuration(), 10.0) << "changed before Enter";
    EXPECT_NE(slurp(scriptPath).find("\"duration\": 10"), std::string::npos);

    pressEnter();
    EXPECT_EQ(timeline.getDuration(), 30.0);
    // The saved value is the double 30.0, as the JSON dump writes it.
    EXPECT_NE(slurp(scriptPath).find("\"duration\": 30.0"), std::string::npos) << slurp(scriptPath);

    // A time beyond the new duration is held at it by the next update.
    clock.now = 31.0;
    // With the clock at 31 past the new 30 s duration, update holds the time at 30 and stops.
    timeline.update();
    EXPECT_EQ(timeline.getTime(), 30.0);
    EXPECT_EQ(timeline.getState(), TimelineStopped);
}

TEST_F(TimelineWindowTest, SliderMovedWhileStoppedRedrawsOnce) {
    timeline.setState(TimelineStopped);
    draw();
    ImGuiWindow* window = ImGui::FindWindowByName("timeline");
    ASSERT_NE(window, nullptr);
    // The slider is the first widget: click near its right end.
    ImVec2 at(window->Pos.x + window->Size.x * 0.4f,
              window->Pos.y + window->TitleBarHeight() + ImGui::GetStyle().WindowPadding.y + 6.0f);
    click(at, [this] { timeline.drawWindow(); });
    // The click moved the clock off 0, and while stopped the timeline asks for one redraw.
    EXPECT_GT(clock.now, 0.0);
    EXPECT_EQ(timeline.getState(), TimelineRefresh);
}

TEST_F(TimelineWindowTest, StopDrawsOneMoreFrameAtTheStoppedTime) {
    clock.play();
    draw();
    ImGuiWindow* window = ImGui::FindWindowByName("timeline");
    ASSERT_NE(window, nullptr);
    // Along the first row until the pointer is over "stop".
    const ImGuiID stop = window->GetID("stop");
    const float y = window->Pos.y + window->TitleBarHeight() + ImGui::GetStyle().WindowPadding.y +
                    ImGui::GetFrameHeight() / 2.0f;
    ImVec2 at(window->Pos.x, y);
    // Moves in 4 px steps along the middle of the first row until the hovered item is "stop". The
    // loop gives up at the window's right edge.
    for (; at.x < window->Pos.x + window->Size.x; at.x += 4.0f) {
        ImGui::GetIO().MousePos = at;
        draw();
        if (ImGui::GetHoveredID() == stop)
            break;
    }
    ASSERT_EQ(ImGui::GetHoveredID(), stop);
    click(at, [this] { timeline.drawWindow(); });
    // The click went through the play-state callbacks: the clock is paused, the music paused once,
    // and the callbacks report not playing.
    EXPECT_FALSE(clock.isPlaying());
    EXPECT_EQ(music.pauses, 1);
    EXPECT_FALSE(rocketCallbacks.isPlaying());
    // The picture on screen was drawn in the turn of the click, before the clock stopped: the
    // next turn draws the stopped time's, then the timeline stops.
    timeline.endFrame();
    timeline.update();
    EXPECT_EQ(timeline.getState(), TimelinePlaying) << "the next turn draws no picture";
    timeline.endFrame();
    EXPECT_EQ(timeline.getState(), TimelineStopped);
}
