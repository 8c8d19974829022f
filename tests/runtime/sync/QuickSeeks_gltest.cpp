// The player at a real window against a sync editor on a loopback port: a quick run of seeks
// while paused, the last of them read while a frame is drawn, leaves the picture of the last
// row on screen, the same as when that row is sought alone.
#include "tests/runtime/PlayerWindow.h"
#include "tests/runtime/sync/FakeEditor.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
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

// The greetings part (index 7) from row 24 on: its tracks are first asked for while the first
// frame past row 24 is drawn. The exposure is lit up to row 40 and dark from there.
constexpr std::uint32_t kPartRow = 24;
constexpr std::uint32_t kDarkRow = 40;

int sceneDifference(const Shot& a, const Shot& b) {
    if (a.width < kWidth || b.width < kWidth || a.height < kSceneHeight || b.height < kSceneHeight)
        return -1;
    int n = 0;
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            n += a.at(x, y) != b.at(x, y);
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
    std::map<std::string, std::uint32_t> indices;

private:
    synctest::FakeEditor& editor;
};

// Pauses the player at once, waits for the tracks of its first frame, keys the part and the
// exposure, then seeks to rows 16 and 32 80 ms apart and to row 48 as soon as the frame of
// row 32, the greetings part's first, asks for its tracks.
bool seekQuickly(synctest::FakeEditor& editor) {
    if (editor.handshake() != "hello, synctracker!")
        return false;
    TrackRequests requests(editor);
    std::string name = requests.next(60000);
    while (!name.empty())
        name = requests.next(1000);
    const auto part = requests.indices.find("main#part");
    const auto exposure = requests.indices.find("tonemap#exposure");
    if (part == requests.indices.end() || exposure == requests.indices.end())
        return false;
    auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    editor.send(synctest::setKey(part->second, kPartRow, bits(7.0f), 0) +
                synctest::setKey(exposure->second, 0, bits(1.2f), 0) +
                synctest::setKey(exposure->second, kDarkRow, bits(0.0f), 0));
    // The frame that shows the keys.
    while (!requests.next(1000).empty()) {
    }

    editor.send(setRow(16));
    std::this_thread::sleep_for(80ms);
    editor.send(setRow(32));
    do
        name = requests.next(60000);
    while (!name.empty() && name.rfind("greets#", 0) != 0);
    if (name.empty())
        return false;
    editor.send(setRow(48));
    return true;
}

class QuickSeeks : public testsupport::PlayerWindowTest {
protected:
    // The picture once it has held for a second.
    Shot settled() {
        Shot last = shot();
        waitUntil(
            [&] {
                std::this_thread::sleep_for(900ms);
                Shot now = shot();
                const bool same = sceneDifference(last, now) == 0;
                last = now;
                return same;
            },
            120s);
        return last;
    }
    // Seeks the paused player to a row alone and gives the picture drawn there, once it has
    // replaced the one before (each row sought here looks different from the one before it).
    Shot alone(std::uint32_t row, const Shot& before) {
        editor.send(setRow(row));
        waitUntil([&] { return sceneDifference(before, shot()) != 0; }, 120s);
        return settled();
    }

    synctest::FakeEditor editor;
};

TEST_F(QuickSeeks, LastOfQuickSeeksWhilePausedIsWhatStaysOnScreen) {
    ASSERT_TRUE(editor.listening());
    // Paused at once, by a pause command after the greeting's answer.
    editor.serve(std::string("hello, demo!") + '\x04' + '\x01', false, 60s);
    std::future<bool> seeks = std::async(std::launch::async, [&] { return seekQuickly(editor); });

    nlohmann::json script = testsupport::sessionScript(kWidth, kHeight, "quick seeks test");
    script["rocket"]["remote"] = true;
    script["rocket"]["remoteServer"] = editor.address();
    ASSERT_NO_FATAL_FAILURE(launch(script));
    ASSERT_EQ(seeks.wait_for(180s), std::future_status::ready) << output();
    ASSERT_TRUE(seeks.get()) << "the player asked for no greetings track\n" << output();

    const Shot afterSeeks = settled();
    const Shot row0 = alone(0, afterSeeks);
    const Shot row48 = alone(48, row0);
    const Shot row32 = alone(32, row48);
    ASSERT_GT(sceneDifference(row32, row48), 0) << "rows 32 and 48 look the same";
    ASSERT_GT(sceneDifference(row0, row48), 0) << "rows 0 and 48 look the same";
    EXPECT_EQ(sceneDifference(afterSeeks, row48), 0)
        << sceneDifference(afterSeeks, row32) << " pixels differ from row 32's picture";
}

} // namespace
