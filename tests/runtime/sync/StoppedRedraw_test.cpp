// The editor's keys reach the picture of a stopped player: the play-state callbacks the
// player uses turn a key change into a redraw request for the frame loop.
#include "runtime/Demo.h"
#include "runtime/ITimer.h"
#include "runtime/MusicPlayer.h"
#include "runtime/RocketCallbacks.h"
#include "runtime/Timeline.h"
#include "runtime/sync/Rocket.h"
#include "tests/runtime/sync/FakeEditor.h"

#include <gtest/gtest.h>

namespace {

using namespace synctest;

struct StillClock : ITimer {
    double getTime() override { return 2.0; }
    bool pause() override { return true; }
};

struct SilentPlayer : MusicPlayer {
    bool pause() override { return true; }
};

TEST(StoppedRedraw, KeyFromTheEditorAsksForOneDrawnFrame) {
    StillClock clock;
    SilentPlayer player;
    Timeline timeline;
    timeline.init(&clock, 10.0, false, TimelineStopped);
    RocketContext context{&clock, &timeline, &player};
    RocketCallbacks callbacks{&context};
    callbacks.playing = false;

    FakeEditor editor;
    ASSERT_TRUE(editor.listening());
    sync::Rocket rocket(60, 16, &callbacks);
    ASSERT_TRUE(linkUp(editor, rocket));
    rocket.getValue("main#part", 2.0);
    ASSERT_EQ(editor.receive(14), bytes({2, 0, 0, 0, 9}) + "main#part");
    ASSERT_FALSE(demo.isRedrawRequested());

    // Nothing new from the editor: a stopped player has no reason to draw.
    rocket.update(2.0);
    EXPECT_FALSE(demo.isRedrawRequested());

    editor.send(setKey(0, 16, 0x3F800000, 1));
    EXPECT_TRUE(pumpUntil(
        rocket, [] { return demo.isRedrawRequested(); }, 2.0));
    EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 2.0), 1.0);
    // Drawn as a stopped frame: the timeline stays stopped.
    EXPECT_EQ(timeline.getState(), TimelineStopped);
    EXPECT_TRUE(rocket.isConnected());
}

} // namespace
