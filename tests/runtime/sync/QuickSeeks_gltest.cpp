// The player at a real window against a sync editor on a loopback port: a quick run of seeks
// while paused, the last of them read while a frame is drawn, leaves the picture of the last
// row on screen, the same as when that row is sought alone. Each wait is for a track request or
// a picture that only the frame awaited brings, never for the screen to stand still: a loaded
// machine may take seconds for a frame.
#include "tests/runtime/PlayerWindow.h"
#include "tests/runtime/sync/FakeEditor.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

using testsupport::Shot;
using testsupport::waitUntil;

constexpr int kWidth = 480;
constexpr int kHeight = 270;
// The timeline window covers the bottom 77 rows (see PlayerSession_gltest.cpp).
constexpr int kSceneHeight = kHeight - 80;

// The part track keyed by the test: the free-direction part (index 4) from row 0, the
// greetings part (index 7) from row 160 and the rings part (index 1) from row 200, with an
// exposure of zero that leaves the scene black, lit before. The first frame that draws a part
// asks for the part's own tracks while it is drawn. The rows lie well past the time at which
// the first turn reads the pause, however slowly it turns.
constexpr std::uint32_t kGreetsFrom = 160;
constexpr std::uint32_t kRingsFrom = 200;
// The quick seeks: the free-direction part, the greetings part's first frame and the rings
// part's first.
constexpr std::uint32_t kFirstRow = 16;
constexpr std::uint32_t kGreetsRow = 176;
constexpr std::uint32_t kLastRow = 224;

int sceneDifference(const Shot& a, const Shot& b) {
    if (a.width < kWidth || b.width < kWidth || a.height < kSceneHeight || b.height < kSceneHeight)
        return -1;
    int n = 0;
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            n += a.at(x, y) != b.at(x, y);
    return n;
}

// Pixels of the scene that are not black; -1 for a picture too small.
int litPixels(const Shot& shot) {
    if (shot.width < kWidth || shot.height < kSceneHeight)
        return -1;
    int n = 0;
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            n += shot.at(x, y) != 0;
    return n;
}

std::string setRow(std::uint32_t row) {
    return synctest::bytes({3}) + synctest::be32(row);
}

// Reads the player's commands: GET_TRACK names are given indices in order, SET_ROWs skipped.
class TrackRequests {
public:
    explicit TrackRequests(synctest::FakeEditor& editor) : editor(editor) {}

    // The name of the next track asked for, or "" when nothing comes within the wait.
    std::string next(int waitMs) {
        for (;;) {
            const std::string command = editor.receive(1, waitMs);
            if (command.empty())
                return "";
            if (command[0] == 3) {
                editor.receive(4, 1000);
                continue;
            }
            const std::string field = editor.receive(4, 1000);
            if (command[0] != 2 || field.size() != 4)
                return "";
            std::uint32_t size = 0;
            for (char c : field)
                size = size << 8 | static_cast<unsigned char>(c);
            const std::string name = editor.receive(size, 1000);
            indices.emplace(name, static_cast<std::uint32_t>(indices.size()));
            return name;
        }
    }
    // Reads names until one that `wanted` accepts; false when none comes within the wait for
    // each.
    bool until(const std::function<bool(const std::string&)>& wanted, int waitMs) {
        for (std::string name = next(waitMs); !name.empty(); name = next(waitMs))
            if (wanted(name))
                return true;
        return false;
    }
    std::map<std::string, std::uint32_t> indices;

private:
    synctest::FakeEditor& editor;
};

bool startsWith(const std::string& name, const char* prefix) {
    return name.rfind(prefix, 0) == 0;
}

// Pauses the player at once, waits until its first frame has asked for the part and exposure
// tracks and keys them, which redraws the paused picture, now of the free-direction part. Once
// that frame asks for its tracks, seeks to the first row and to the greetings part 80 ms
// apart, and to the last row as soon as the greetings part's first frame, drawn as the one
// frame after a seek, asks for its tracks: that seek is read while the frame is drawn. Returns
// once the rings part's first frame, the last seek's, asks for its tracks; what did not come,
// else "".
std::string seekQuickly(synctest::FakeEditor& editor) {
    if (editor.handshake() != "hello, synctracker!")
        return "no greeting";
    TrackRequests requests(editor);
    // Loading the parts under the sanitizers on a loaded machine can take minutes.
    if (!requests.until(
            [&](const std::string&) {
                return requests.indices.count("main#part") != 0 &&
                       requests.indices.count("tonemap#exposure") != 0;
            },
            300000))
        return "no request for the part or the exposure track";
    auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    const std::uint32_t part = requests.indices["main#part"];
    const std::uint32_t exposure = requests.indices["tonemap#exposure"];
    editor.send(synctest::setKey(part, 0, bits(4.0f), 0) +
                synctest::setKey(part, kGreetsFrom, bits(7.0f), 0) +
                synctest::setKey(part, kRingsFrom, bits(1.0f), 0) +
                synctest::setKey(exposure, 0, bits(1.2f), 0) +
                synctest::setKey(exposure, kRingsFrom, bits(0.0f), 0));
    // The redraw that the keys ask for; the seeks read with it would draw the greetings part
    // in that frame instead of the one after a seek.
    if (!requests.until([](const std::string& name) { return startsWith(name, "freedir#"); },
                        120000))
        return "no frame of the new keys";

    editor.send(setRow(kFirstRow));
    std::this_thread::sleep_for(80ms);
    editor.send(setRow(kGreetsRow));
    if (!requests.until([](const std::string& name) { return startsWith(name, "greets#"); },
                        120000))
        return "no frame of the greetings part";
    editor.send(setRow(kLastRow));
    if (!requests.until([](const std::string& name) { return startsWith(name, "rings#"); }, 120000))
        return "no frame of the last seek";
    return "";
}

class QuickSeeks : public testsupport::PlayerWindowTest {
protected:
    // Seeks the paused player to a row alone and gives the picture drawn there. `before` is
    // the last picture drawn, and differs from the row's: a seek while paused draws the row's
    // picture, so the first one that differs is it.
    Shot alone(std::uint32_t row, const Shot& before) {
        editor.send(setRow(row));
        Shot now;
        const bool drawn = waitUntil(
            [&] {
                now = shot();
                return sceneDifference(before, now) > 0;
            },
            120s);
        EXPECT_TRUE(drawn) << "row " << row << " is not drawn";
        return now;
    }

    synctest::FakeEditor editor;
};

TEST_F(QuickSeeks, LastOfQuickSeeksWhilePausedIsWhatStaysOnScreen) {
    ASSERT_TRUE(editor.listening());
    // Paused at once, by a pause command after the greeting's answer.
    editor.serve(std::string("hello, demo!") + '\x04' + '\x01', false, 60s);
    std::future<std::string> seeks =
        std::async(std::launch::async, [&] { return seekQuickly(editor); });

    nlohmann::json script = testsupport::sessionScript(kWidth, kHeight, "quick seeks test");
    script["rocket"]["remote"] = true;
    script["rocket"]["remoteServer"] = editor.address();
    ASSERT_NO_FATAL_FAILURE(launch(script));
    ASSERT_EQ(seeks.wait_for(720s), std::future_status::ready) << output();
    const std::string missing = seeks.get();
    ASSERT_EQ(missing, "") << output();

    // The last seek's frame is being drawn: the screen shows the greetings part's, which is
    // lit, until it shows that one, the first black picture from now on.
    Shot afterSeeks;
    const bool black = waitUntil(
        [&] {
            afterSeeks = shot();
            return litPixels(afterSeeks) == 0;
        },
        120s);
    ASSERT_TRUE(black) << litPixels(afterSeeks) << " pixels lit";

    // The same picture as when the last row is sought alone, from the one of row 0.
    const Shot row0 = alone(0, afterSeeks);
    EXPECT_EQ(sceneDifference(afterSeeks, alone(kLastRow, row0)), 0);
}

} // namespace
