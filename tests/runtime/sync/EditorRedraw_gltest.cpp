// The demoplayer executable against a sync editor on a loopback port: keys that arrive while
// the editor holds the player paused must reach the picture. The frames are read back from a
// video export, which writes one frame per turn, drawn or not.
#include "tests/runtime/PlayerFiles.h"
#include "tests/runtime/sync/FakeEditor.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

using testsupport::meanLevel;
using testsupport::PlayerRun;
using testsupport::runPlayer;
using testsupport::slurp;
using testsupport::videoFrames;
using testsupport::writeCopyEncoder;

// Counts the frames of a growing export from its chunk headers, reading each header once. The
// paused player writes frames as fast as it turns, hundreds a second: reading the whole file at
// every look would take longer with each look, and under load never catch up with it.
class FrameCounter {
public:
    explicit FrameCounter(std::string avi) : avi(std::move(avi)) {}

    std::size_t count() {
        std::ifstream in(avi, std::ios::binary);
        if (next == 0) {
            char start[1024];
            in.read(start, sizeof start);
            const std::string_view header(start, static_cast<std::size_t>(in.gcount()));
            const std::size_t movi = header.find("movi");
            if (movi == std::string_view::npos)
                return 0;
            next = static_cast<std::streamoff>(movi + 4);
            in.clear();
        }
        char chunk[8];
        while (in.seekg(next) && in.read(chunk, sizeof chunk)) {
            std::uint32_t size = 0;
            std::memcpy(&size, chunk + 4, 4);
            frames += std::string_view(chunk, 4) == "00db";
            next += static_cast<std::streamoff>(sizeof chunk + size);
        }
        return frames;
    }

private:
    std::string avi;
    std::streamoff next = 0; // the next chunk header, once the movie list is found
    std::size_t frames = 0;
};

// Waits until the export holds `frames` more frames than now, or a minute passes. The paused
// player writes a frame every turn, so this counts turns however slowly a loaded machine draws
// them; the frames still in the pipe and the ring make it count a few more than it sees.
void waitForTurns(FrameCounter& counter, std::size_t frames) {
    const std::size_t start = counter.count();
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (counter.count() < start + frames && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
}

// An editor that pauses the player at once, answers the tracks it is asked for with no keys,
// then sets "tonemap#exposure" (0 blanks the picture) to 1.2 and, some turns later, back to 0,
// and finally goes away, which resumes playback. Whether it set the keys.
bool pauseAndSetExposure(synctest::FakeEditor& editor, const std::string& avi) {
    bool keysSent = false;
    if (editor.handshake() == "hello, synctracker!") {
        // Track requests come while the paused frame draws (the parts load before it); once
        // the exposure is asked for, a pause means the frame is done.
        std::map<std::string, std::uint32_t> indices;
        for (;;) {
            const std::string command =
                editor.receive(1, indices.count("tonemap#exposure") ? 500 : 60000);
            if (command.empty())
                break;
            if (command[0] == 2) {
                const std::string field = editor.receive(4, 1000);
                if (field.size() != 4)
                    break;
                std::uint32_t size = 0;
                for (char c : field)
                    size = size << 8 | static_cast<unsigned char>(c);
                const std::string name = editor.receive(size, 1000);
                if (name.size() != size)
                    break;
                indices.emplace(name, static_cast<std::uint32_t>(indices.size()));
            } else if (command[0] != 3 || editor.receive(4, 1000).size() != 4) {
                break;
            }
        }
        if (auto it = indices.find("tonemap#exposure"); it != indices.end()) {
            FrameCounter counter(avi);
            // Each value holds for turns enough to be drawn, past the frames still in flight in
            // the ring and the pipe.
            for (auto [exposure, turns] : {std::pair(1.2f, 20u), std::pair(0.0f, 20u)}) {
                editor.send(
                    synctest::setKey(it->second, 0, std::bit_cast<std::uint32_t>(exposure), 0));
                waitForTurns(counter, turns);
            }
            keysSent = true;
        }
    }
    editor.closeLink();
    return keysSent;
}

} // namespace

TEST(EditorRedraw, KeysArrivingWhilePausedAreDrawn) {
    testsupport::TempDir dir;
    synctest::FakeEditor editor;
    ASSERT_TRUE(editor.listening());
    // Paused at once, by a pause command after the greeting's answer.
    editor.serve(std::string("hello, demo!") + '\x04' + '\x01', false, 60s);
    std::future<bool> keysSent = std::async(
        std::launch::async, [&] { return pauseAndSetExposure(editor, dir.file("show.avi")); });

    json script = testsupport::smallProductionScript(0.5);
    script["rocket"]["remote"] = true;
    script["rocket"]["remoteServer"] = editor.address();
    testsupport::exportVideo(script, 30, writeCopyEncoder(dir), "", dir.file("show.avi"));
    const PlayerRun run = runPlayer(dir, dir.write("script.json", script.dump(2)));
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    ASSERT_TRUE(keysSent.get()) << "the player asked for no exposure track";

    // Paused from the first turn with every track at 0: black. The exposure key while paused
    // lights the picture, its reset to 0 blanks it again, and playback goes on black.
    std::vector<double> levels;
    for (const std::string& frame : videoFrames(slurp(dir.file("show.avi"))))
        levels.push_back(meanLevel(frame));
    ASSERT_GT(levels.size(), 2u);
    EXPECT_LT(levels.front(), 1.0);
    EXPECT_LT(levels.back(), 1.0);
    std::size_t lit = 0;
    for (double level : levels)
        lit += level > 8.0;
    EXPECT_GT(lit, 0u) << levels.size() << " frames, none lit";
}
