/*
 * Unit tests of the Timeline state machine (Playing, Stopped, Refresh) and of RocketCallbacks,
 * which move the clock, the music and the timeline state together. FakeClock records each call in
 * order, and FakePlayer counts plays and pauses and keeps the last position. Each case builds a
 * fresh Fixture: a 10 s timeline, playing, wired into a RocketContext that the callbacks use.
 * Tests run update, then any callbacks, then endFrame, as one turn of the frame loop would.
 */
#include "runtime/ITimer.h"
#include "runtime/MusicPlayer.h"
#include "runtime/RocketCallbacks.h"
#include "runtime/Timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A clock that records what it was told.
struct FakeClock : ITimer {
    double now = 0.0;
    // The first entry tells whether update paused the clock before anything else.
    std::vector<std::string> calls;
    double getTime() override { return now; }
    bool setTime(double s) override {
        now = s;
        calls.push_back("setTime");
        return true;
    }
    bool play() override {
        playing = true;
        calls.push_back("play");
        return true;
    }
    bool pause() override {
        playing = false;
        calls.push_back("pause");
        return true;
    }
};

struct FakePlayer : MusicPlayer {
    // Starts at -1, so a position the seek never set stays visible.
    double position = -1.0;
    int plays = 0, pauses = 0;
    bool play() override { return ++plays, true; }
    bool pause() override { return ++pauses, true; }
    bool setPosition(double s) override { return position = s, true; }
};

struct Fixture {
    FakeClock clock;
    FakePlayer player;
    Timeline timeline;
    // Declared after the clock, player and timeline, so the pointers refer to members already
    // built; callbacks come after the context they point to.
    RocketContext context{&clock, &timeline, &player};
    RocketCallbacks callbacks{&context};
    Fixture(double duration = 10.0) { timeline.init(&clock, duration, false, TimelinePlaying); }
};

} // namespace

TEST(Timeline, UpdateByState) {
    struct Case {
        int state;
        double clockTime;
        int stateAfterUpdate, stateAfterFrame;
        double time;
        bool paused;
    };
    // Example: playing at 10.25 with a 10 s duration ends Stopped, with both the timeline's time
    // and the clock set to 10.0.
    const Case cases[] = {
        {TimelinePlaying, 4.0, TimelinePlaying, TimelinePlaying, 4.0, false},
        {TimelineStopped, 4.0, TimelineStopped, TimelineStopped, 4.0, true},
        // Refresh draws this frame as playing, then stops.
        {TimelineRefresh, 4.0, TimelinePlaying, TimelineStopped, 4.0, false},
        // Past the duration: stopped, time and clock held at exactly the duration.
        {TimelinePlaying, 10.25, TimelineStopped, TimelineStopped, 10.0, false},
        // At the duration itself nothing is clamped.
        {TimelinePlaying, 10.0, TimelinePlaying, TimelinePlaying, 10.0, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.timeline.setState(c.state);
        f.clock.now = c.clockTime;
        EXPECT_TRUE(f.timeline.update());
        EXPECT_EQ(f.timeline.getState(), c.stateAfterUpdate) << c.state << " " << c.clockTime;
        EXPECT_EQ(f.timeline.getTime(), c.time);
        EXPECT_EQ(f.clock.now, c.time);
        // The paused column holds only when the clock's first recorded call is pause: the stopped
        // case expects this, while the other cases expect no pause first.
        EXPECT_EQ(!f.clock.calls.empty() && f.clock.calls[0] == "pause", c.paused);
        f.timeline.endFrame();
        EXPECT_EQ(f.timeline.getState(), c.stateAfterFrame) << c.state << " " << c.clockTime;
    }
}

TEST(Timeline, UnknownStateThrows) {
    Fixture f;
    // 7 is none of the states, and update reports it by throwing.
    f.timeline.setState(7);
    try {
        f.timeline.update();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unknown timeline state!");
    }
}

TEST(RocketCallbacks, PlayPauseAndSeekMoveClockMusicAndState) {
    struct Case {
        int before;
        const char* event;
        int after;
    };
    const Case cases[] = {
        {TimelineStopped, "play", TimelinePlaying},  {TimelinePlaying, "play", TimelinePlaying},
        {TimelinePlaying, "pause", TimelineRefresh}, {TimelineStopped, "pause", TimelineStopped},
        {TimelineStopped, "seek", TimelineRefresh},  {TimelinePlaying, "seek", TimelinePlaying},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.timeline.setState(c.before);
        std::string event = c.event;
        if (event == "play") {
            EXPECT_TRUE(f.callbacks.setPlaying(true));
            EXPECT_TRUE(f.callbacks.isPlaying());
            EXPECT_EQ(f.player.plays, 1);
            EXPECT_EQ(f.clock.calls.back(), "play");
        } else if (event == "pause") {
            EXPECT_TRUE(f.callbacks.setPlaying(false));
            EXPECT_FALSE(f.callbacks.isPlaying());
            EXPECT_EQ(f.player.pauses, 1);
            EXPECT_EQ(f.clock.calls.back(), "pause");
        } else {
            // Row 48 at 16 rows per second is 3 s for the clock and the music.
            EXPECT_TRUE(f.callbacks.setRow(48, 16.0));
            EXPECT_EQ(f.clock.now, 3.0);
            EXPECT_EQ(f.player.position, 3.0);
        }
        EXPECT_EQ(f.timeline.getState(), c.after) << c.before << " " << c.event;
    }
}

// Each turn: the seeks that arrive before the frame is drawn, then those read while it is
// drawn (the tracks poll the editor). Whether the turn draws and whether a seek of the turn is
// left undrawn at the end decide what stays on screen.
TEST(RocketCallbacks, EverySeekWhileStoppedIsFollowedByADrawnFrame) {
    struct Turn {
        int seeksBefore, seeksDuring;
        bool drawn;
    };
    struct Case {
        const char* what;
        std::vector<Turn> turns;
    };
    // Case one: the seek in turn 0 sets Refresh (not drawn). Turn 1's update makes it Playing and
    // draws 1 s. Turn 2 is Stopped again. drawnAt is 1 s, which equals the clock's time.
    const Case cases[] = {
        {"seek read before the refresh frame", {{1, 0, false}, {0, 0, true}, {0, 0, false}}},
        {"seek read while the refresh frame draws",
         {{1, 0, false}, {0, 1, true}, {0, 0, true}, {0, 0, false}}},
        {"seeks in both halves of the refresh turn",
         {{2, 0, false}, {1, 1, true}, {0, 0, true}, {0, 0, false}}},
        {"seek while each redrawn frame draws",
         {{1, 0, false}, {0, 1, true}, {0, 1, true}, {0, 0, true}, {0, 0, false}}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.timeline.setState(TimelineStopped);
        double time = 0.0;
        // Each seek adds 16 rows, one second at 16 rows per second, so every seek gives a new
        // time.
        std::uint32_t row = 0;
        double drawnAt = time;
        for (std::size_t i = 0; i < c.turns.size(); ++i) {
            const Turn& turn = c.turns[i];
            f.timeline.update();
            for (int k = 0; k < turn.seeksBefore; ++k)
                f.callbacks.setRow(row += 16, 16.0);
            time = f.clock.getTime();
            // A turn counts as drawn only when update left the timeline Playing.
            const bool drawn = f.timeline.getState() == TimelinePlaying;
            EXPECT_EQ(drawn, turn.drawn) << c.what << ", turn " << i;
            if (drawn)
                drawnAt = time;
            for (int k = 0; k < turn.seeksDuring; ++k)
                f.callbacks.setRow(row += 16, 16.0);
            f.timeline.endFrame();
        }
        EXPECT_EQ(f.timeline.getState(), TimelineStopped) << c.what;
        // The last drawn time equals the clock's final time: no seek was left off screen.
        EXPECT_EQ(drawnAt, f.clock.getTime()) << c.what << ": the last seek is on screen";
    }
}

TEST(RocketCallbacks, SeekWhilePlayingKeepsPlaying) {
    Fixture f;
    f.timeline.update();
    f.callbacks.setRow(48, 16.0);
    f.timeline.endFrame();
    EXPECT_EQ(f.timeline.getState(), TimelinePlaying);
}

TEST(RocketCallbacks, SeekWithoutARowRateChangesNothing) {
    Fixture f;
    f.timeline.setState(TimelineStopped);
    // With a row rate of 0 there is no time to seek to. setRow returns false, makes no clock call
    // and leaves the state as it was.
    EXPECT_FALSE(f.callbacks.setRow(48, 0.0));
    EXPECT_TRUE(f.clock.calls.empty());
    EXPECT_EQ(f.timeline.getState(), TimelineStopped);
}

TEST(Timeline, DurationEditAcceptsOnlyFiniteNonNegativeValues) {
    Fixture f;
    // Infinity, NaN and a negative value are each refused, and the duration stays 10.
    for (double bad : {std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN(), -1.0}) {
        EXPECT_FALSE(f.timeline.applyDuration(bad));
        EXPECT_EQ(f.timeline.getDuration(), 10.0);
    }
}
