// An editor that keeps its link open but stops reading (suspended, stopped in a debugger): once
// the socket buffers are full, every send of a command is bounded, and the link is then dropped
// as a lost one is.
#include "runtime/sync/Rocket.h"
#include "tests/runtime/sync/FakeEditor.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace synctest;
using namespace std::chrono_literals;

struct PlayingCallbacks : sync::Rocket::Callbacks {
    bool playing = true;
    std::vector<bool> playCalls;
    bool setPlaying(bool p) override {
        playing = p;
        playCalls.push_back(p);
        return true;
    }
    bool isPlaying() override { return playing; }
};

} // namespace

TEST(EditorStopsReading, FullBuffersDropTheLinkWithinTheBound) {
    struct Case {
        const char* what;
        bool playing;
        // One step of the client's work; n counts the steps.
        std::function<void(sync::Rocket&, int n)> step;
    };
    const Case cases[] = {
        // A new row every step, as a frame loop at a high row rate sends them.
        {"rows while playing", true, [](sync::Rocket& r, int n) { r.update(n / 16.0); }},
        // Names never asked for before: each is a request to the editor.
        {"track requests", false,
         [](sync::Rocket& r, int n) {
             r.getValue("track#" + std::to_string(n) + std::string(4000, 'x'), 0.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        dir.write(sync::Rocket(60, 16).trackFileName("later#track"),
                  bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0}));
        FakeEditor editor;
        ASSERT_TRUE(editor.listening());
        editor.shrinkReceiveBuffer();
        PlayingCallbacks callbacks;
        callbacks.playing = c.playing;
        sync::Rocket rocket(60, 16, &callbacks);
        StderrCapture capture;
        editor.serve();
        rocket.connect(dir.path().c_str(), editor.address().c_str());
        ASSERT_EQ(editor.handshake(), "hello, synctracker!");
        ASSERT_TRUE(rocket.isConnected());

        // Nothing reads from here on. Without a bound the send that finds the buffers full
        // waits until the editor's link is shut down, a minute later: the bounds below leave a
        // loaded machine a wide margin and still tell the two apart.
        std::promise<void> finished;
        auto lateShutdown = std::async(std::launch::async, [&editor, f = finished.get_future()] {
            if (f.wait_for(60s) == std::future_status::timeout)
                editor.shutdownLink();
        });
        const auto start = std::chrono::steady_clock::now();
        auto longest = std::chrono::steady_clock::duration::zero();
        for (int n = 1; rocket.isConnected() && std::chrono::steady_clock::now() - start < 90s;
             ++n) {
            const auto before = std::chrono::steady_clock::now();
            c.step(rocket, n);
            longest = std::max(longest, std::chrono::steady_clock::now() - before);
        }
        finished.set_value();
        EXPECT_FALSE(rocket.isConnected());
        EXPECT_LT(longest, 20s) << "a send waited past its bound";
        EXPECT_LT(std::chrono::steady_clock::now() - start, 45s);
        // Playback goes on from the track files, as after any lost link.
        EXPECT_EQ(callbacks.playCalls, std::vector<bool>{true});
        EXPECT_DOUBLE_EQ(rocket.getValue("later#track", 1.0), 1.0);
        const std::vector<std::string> lines = capture.syncLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(" (it took nothing we sent for 2 s); playing on"),
                  std::string::npos)
            << lines[0];
    }
}
