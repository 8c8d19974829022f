// A seek from the editor lands on its row: the clock the player draws with reads the row's own
// time, so a step key on that row is reached, both while paused and once playing resumes. The
// music clock runs on a real stream of the silent output, whose positions are whole samples.
#include "runtime/BASSPlayer.h"
#include "runtime/RocketCallbacks.h"
#include "runtime/Timeline.h"
#include "runtime/Timer.h"
#include "runtime/sync/Rocket.h"
#include "tests/runtime/sync/FakeEditor.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wav.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace synctest;

struct Case {
    int rate;       // samples per second of the music
    float bpm, rpb; // 16 or 8.333333015 rows per second
    std::vector<std::uint32_t> rows;
};

// The rows a paused player is sought to, with the step key each of them holds.
const Case cases[] = {
    // 2756.25 samples a row: three rows in four lie inside a sample.
    {44100, 120.0f, 8.0f, {33, 34, 35, 36, 37, 38, 39, 134}},
    // Rows whose time, row / rate, comes out a hair short in double precision.
    {44100, 125.0f, 4.0f, {113, 125, 155, 226}},
};

TEST(SeekToRow, ClockReadsTheRowSoughtWhilePausedAndOnResume) {
    // A driver SDL does not have: the silent output, even on a machine with a sound card.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    BASSPlayer player;
    ASSERT_TRUE(player.init());
    testsupport::TempDir dir;

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, " << c.bpm << " bpm, " << c.rpb << " rows a beat");
        const std::string wav = dir.file(std::to_string(c.rate) + ".wav");
        testsupport::writeWav(wav, c.rate, 2, std::vector<std::int16_t>(40 * c.rate * 2, 0));
        ASSERT_TRUE(player.load(wav, false));

        Timer timer;
        timer.init(&player, 30);
        timer.setMode(TimerModeMusic);
        Timeline timeline;
        timeline.init(&timer, 1000.0, false, TimelineStopped);
        RocketContext context{&timer, &timeline, &player};
        RocketCallbacks callbacks{&context};
        callbacks.playing = false;

        FakeEditor editor;
        ASSERT_TRUE(editor.listening());
        sync::Rocket rocket(c.bpm, c.rpb, &callbacks);
        ASSERT_TRUE(linkUp(editor, rocket));
        rocket.getValue("cue#row", 0.0);
        ASSERT_EQ(editor.receive(12), bytes({2, 0, 0, 0, 7}) + "cue#row");
        const double rowsPerSecond = static_cast<double>(c.bpm / 60.0f * c.rpb);

        // One turn of the frame loop with nothing drawn: a stopped timeline pauses the clock.
        auto turn = [&] {
            timeline.update();
            timeline.endFrame();
        };
        for (std::uint32_t row : c.rows) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            const float value = static_cast<float>(row);
            editor.send(setKey(0, row, std::bit_cast<std::uint32_t>(value), 0));
            editor.send(bytes({3}) + be32(row));
            ASSERT_TRUE(pumpUntil(rocket, [&] { return timeline.getState() == TimelineRefresh; }));
            turn();

            const double paused = timer.getTime();
            EXPECT_NEAR(paused, row / rowsPerSecond, 1.0 / c.rate);
            EXPECT_GE(paused * rowsPerSecond, static_cast<double>(row));
            EXPECT_EQ(rocket.getValue("cue#row", paused), value);

            // The editor plays on: the first frame is still on the row, and the row it reports
            // back is not the one before.
            editor.send(bytes({4, 0}));
            ASSERT_TRUE(pumpUntil(
                rocket, [&] { return callbacks.playing; }, paused));
            const double resumed = timer.getTime();
            EXPECT_GE(resumed, paused);
            EXPECT_EQ(rocket.getValue("cue#row", resumed), value);
            rocket.update(resumed);
            editor.send(bytes({4, 1}));
            ASSERT_TRUE(pumpUntil(
                rocket, [&] { return !callbacks.playing; }, resumed));
            for (std::string sent = editor.receive(5, 50); sent.size() == 5;
                 sent = editor.receive(5, 50)) {
                const std::uint32_t reported = std::uint32_t(std::uint8_t(sent[1])) << 24 |
                                               std::uint32_t(std::uint8_t(sent[2])) << 16 |
                                               std::uint32_t(std::uint8_t(sent[3])) << 8 |
                                               std::uint8_t(sent[4]);
                EXPECT_GE(reported, row) << "the player moved the editor back";
            }
            turn();
            turn();
        }
        EXPECT_TRUE(rocket.isConnected());
    }
}

} // namespace
