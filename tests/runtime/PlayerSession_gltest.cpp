// An authoring session at a real window: the demoplayer executable runs windowed on an X
// server of the test's own, mouse and keys come through xdotool, and what it shows is read
// back with xwd. Every wait is bounded; the player and the server are killed on failure.
#include "tests/runtime/ChildRun.h"
#include "tests/runtime/PlayerFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

using testsupport::demoDir;
using testsupport::slurp;

constexpr int kWidth = 640;
constexpr int kHeight = 360;
// The timeline window at ImGui's default style and font (13 pixels high, 7 wide a glyph):
// 0.95 x 640 wide and 77 high at the bottom (title bar and two rows). Its first row ends with
// "start" (43 wide), "stop" (36) and the "still" box (58), 8 apart, inside an 8-pixel padding.
constexpr int kTimelineTop = kHeight - 77;
constexpr int kRowY = kTimelineTop + 19 + 8 + 9;
constexpr int kStopX = 608 - 8 - 58 - 8 - 18;
constexpr int kStartX = kStopX - 18 - 8 - 22;
// Colours ImGui's dark style draws opaque: a slider's grab and the active tab of a tab bar.
constexpr std::uint32_t kSliderGrab = 0x3d85e0;
constexpr std::uint32_t kActiveTab = 0x3369ad;

// A picture of the player's window, 0xRRGGBB pixels row by row from the top.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

std::uint32_t field(const std::string& bytes, std::size_t at, bool bigEndian) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<unsigned char>(bytes[at + (bigEndian ? i : 3 - i)]);
        v = v << 8 | b;
    }
    return v;
}

// An X window dump of 32 bits a pixel, as xwd writes it for a true-colour window.
Shot parseXwd(const std::string& bytes) {
    Shot shot;
    if (bytes.size() < 100)
        return shot;
    auto header = [&](int i) { return field(bytes, std::size_t(i) * 4, true); };
    const std::uint32_t headerSize = header(0), format = header(2), width = header(4),
                        height = header(5), byteOrder = header(7), bitsPerPixel = header(11),
                        bytesPerLine = header(12), colours = header(19);
    const std::size_t data = headerSize + std::size_t(colours) * 12;
    if (format != 2 || bitsPerPixel != 32 ||
        data + std::size_t(bytesPerLine) * height > bytes.size())
        return shot;
    shot.width = int(width);
    shot.height = int(height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            shot.pixels.push_back(
                field(bytes, data + std::size_t(y) * bytesPerLine + x * 4, byteOrder != 0) &
                0xffffff);
    return shot;
}

// Pixels above the timeline window that differ between two pictures.
int sceneDifference(const Shot& a, const Shot& b) {
    if (a.width != b.width || a.height != b.height || a.width < kWidth || a.height < kHeight)
        return -1;
    int n = 0;
    for (int y = 0; y < kTimelineTop - 2; ++y)
        for (int x = 0; x < kWidth; ++x)
            n += a.at(x, y) != b.at(x, y);
    return n;
}

// Pixels of one colour above the timeline window.
int sceneCount(const Shot& shot, std::uint32_t colour) {
    int n = 0;
    for (int y = 0; y < kTimelineTop - 2 && y < shot.height; ++y)
        for (int x = 0; x < kWidth && x < shot.width; ++x)
            n += shot.at(x, y) == colour;
    return n;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// Xvfb on a display number it picks itself.
class XServer {
public:
    explicit XServer(const testsupport::TempDir& dir) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        server = std::make_unique<testsupport::ChildRun>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "800x600x24", "-nolisten", "tcp"},
            dir.path().string(), std::vector<std::string>{}, dir.file("xvfb.out"),
            dir.file("xvfb.err"));
        close(fds[1]);
        pollfd ready{fds[0], POLLIN, 0};
        std::string number;
        char c = 0;
        while (poll(&ready, 1, 15000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display = ":" + number;
    }
    std::string display;

private:
    std::unique_ptr<testsupport::ChildRun> server;
};

class PlayerSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(x.display.empty()) << slurp(dir.file("xvfb.err"));
        // The production's files, seen from a folder of the test's own (for imgui.ini).
        const std::filesystem::path folder = dir.path() / "demo";
        std::filesystem::create_directory(folder);
        for (const auto& entry : std::filesystem::directory_iterator(demoDir)) {
            const std::string name = entry.path().filename().string();
            if (name != "script.json" && name != "imgui.ini")
                std::filesystem::create_symlink(entry.path(), folder / name);
        }
        json script = testsupport::sampleScript();
        script["prodMode"] = false;
        script["rocket"]["remote"] = false;
        script["videoExport"]["doExport"] = false;
        script["window"]["width"] = kWidth;
        script["window"]["height"] = kHeight;
        script["window"]["windowed"] = true;
        script["window"]["autostart"] = true;
        script["window"]["caption"] = "session test";
        const std::string path = dir.write("script.json", script.dump(2));
        player = std::make_unique<testsupport::ChildRun>(
            std::vector<std::string>{DEMO_BINARY_DIR "/demoplayer", path}, folder.string(),
            std::vector<std::string>{"DISPLAY=" + x.display}, dir.file("stdout.txt"),
            dir.file("stderr.txt"));
        std::FILE* search =
            popen(("DISPLAY=" + x.display +
                   " timeout 60 xdotool search --sync --onlyvisible --name '^session test$'")
                      .c_str(),
                  "r");
        ASSERT_NE(search, nullptr);
        char line[64] = {};
        if (std::fgets(line, sizeof line, search))
            window = std::strtoul(line, nullptr, 10);
        pclose(search);
        ASSERT_NE(window, 0u) << "no window\n" << output();
    }

    // Runs xdotool with `arguments` on the test's display.
    bool xdotool(const std::string& arguments) {
        const std::string command =
            "DISPLAY=" + x.display + " timeout 10 xdotool " + arguments + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
    bool click(int x, int y) {
        return xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(x) +
                       " " + std::to_string(y) + " mousedown 1 sleep 0.15 mouseup 1");
    }
    // The frame loop reads the key state once a turn, however long a turn takes: a key is held
    // until what it does shows, or for the time given.
    bool holdKeyUntil(const std::string& key, const std::function<bool()>& done,
                      std::chrono::milliseconds limit) {
        if (!xdotool("windowfocus " + std::to_string(window) + " keydown " + key))
            return false;
        const bool shown = waitUntil(done, limit);
        xdotool("keyup " + key);
        // A release and the next press read in one turn would make no new press.
        std::this_thread::sleep_for(500ms);
        return shown;
    }
    Shot shot() {
        const std::string file = dir.file("shot.xwd");
        const std::string command = "DISPLAY=" + x.display + " timeout 10 xwd -silent -id " +
                                    std::to_string(window) + " > '" + file + "'";
        if (std::system(command.c_str()) != 0)
            return {};
        return parseXwd(slurp(file));
    }
    // Whether the scene changes within the time given. Measured against a first picture rather
    // than over a fixed interval, it holds however slowly a loaded machine draws frames.
    bool movesWithin(std::chrono::milliseconds limit) {
        Shot first;
        return waitUntil(
            [&] {
                if (first.pixels.empty()) {
                    first = shot();
                    return false;
                }
                return sceneDifference(first, shot()) > 0;
            },
            limit);
    }
    // Whether the scene stays the same for a second.
    bool still() {
        const Shot a = shot();
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(250ms);
            if (sceneDifference(a, shot()) != 0)
                return false;
        }
        return true;
    }
    std::string output() { return slurp(dir.file("stdout.txt")) + slurp(dir.file("stderr.txt")); }

    testsupport::TempDir dir;
    XServer x{dir};
    std::unique_ptr<testsupport::ChildRun> player;
    unsigned long window = 0;
};

} // namespace

TEST_F(PlayerSession, TimelineAndDebugViewsTakeMouseAndKeys) {
    ASSERT_TRUE(movesWithin(60s)) << "never played\n" << output();
    const Shot before = shot();
    ASSERT_EQ(before.width, kWidth);
    EXPECT_LT(sceneCount(before, kSliderGrab), 20) << "debug windows before F11";
    EXPECT_LT(sceneCount(before, kActiveTab), 20) << "resource tree before F10";

    ASSERT_TRUE(click(kStopX, kRowY));
    EXPECT_TRUE(waitUntil([&] { return still(); }, 10s)) << "\"stop\" did not stop the clock";
    // Stopped, the debug view still shows the effector's and the post-processing panel's
    // sliders, and hiding it leaves no trace of them.
    EXPECT_TRUE(holdKeyUntil(
        "F11", [&] { return sceneCount(shot(), kSliderGrab) > 300; }, 10s))
        << "no debug window after F11 while stopped";
    EXPECT_TRUE(holdKeyUntil(
        "F11", [&] { return sceneCount(shot(), kSliderGrab) < 20; }, 10s))
        << "debug windows left on screen after F11 while stopped";
    ASSERT_TRUE(click(kStartX, kRowY));
    EXPECT_TRUE(movesWithin(10s)) << "\"start\" did not play";

    EXPECT_TRUE(holdKeyUntil(
        "F11", [&] { return sceneCount(shot(), kSliderGrab) > 300; }, 10s))
        << "no debug window after F11";
    // The resource tree, with its tab bar.
    EXPECT_TRUE(holdKeyUntil(
        "F10", [&] { return sceneCount(shot(), kActiveTab) > 300; }, 10s))
        << "no resource tree after F10";

    ASSERT_TRUE(holdKeyUntil(
        "Escape", [&] { return player->waitFor(0ms); }, 20s))
        << "ESC did not end the run";
    EXPECT_EQ(player->exitCode(), 0) << output();
}
