#pragma once

// The demoplayer executable at a real window: an X server of the test's own, mouse and keys
// through xdotool, and what the window shows read back with xwd. Every wait is bounded; the
// player and the server are killed when the test ends.
#include "tests/runtime/ChildRun.h"
#include "tests/runtime/PlayerFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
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

namespace testsupport {

// A picture of the player's window, 0xRRGGBB pixels row by row from the top.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

inline std::uint32_t xwdField(const std::string& bytes, std::size_t at, bool bigEndian) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<unsigned char>(bytes[at + (bigEndian ? i : 3 - i)]);
        v = v << 8 | b;
    }
    return v;
}

// An X window dump of 32 bits a pixel, as xwd writes it for a true-colour window.
inline Shot parseXwd(const std::string& bytes) {
    Shot shot;
    if (bytes.size() < 100)
        return shot;
    auto header = [&](int i) { return xwdField(bytes, std::size_t(i) * 4, true); };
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
                xwdField(bytes, data + std::size_t(y) * bytesPerLine + x * 4, byteOrder != 0) &
                0xffffff);
    return shot;
}

// Xvfb on a display number it picks itself.
class XServer {
public:
    explicit XServer(const TempDir& dir, const std::string& screen = "800x600x24") {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        server = std::make_unique<ChildRun>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     screen, "-nolisten", "tcp"},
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
    // Ends the server (SIGTERM), as a closed session or a crash takes a display away.
    void end() { server.reset(); }

private:
    std::unique_ptr<ChildRun> server;
};

// The sample production outside production mode, windowed at the given size, started at once,
// reading its tracks from files, without video export; its window is titled `caption`.
inline nlohmann::json sessionScript(int width, int height, const std::string& caption) {
    nlohmann::json script = sampleScript();
    script["prodMode"] = false;
    script["rocket"]["remote"] = false;
    script["videoExport"]["doExport"] = false;
    script["window"]["width"] = width;
    script["window"]["height"] = height;
    script["window"]["windowed"] = true;
    script["window"]["autostart"] = true;
    script["window"]["caption"] = caption;
    return script;
}

// A test fixture that runs the player at a window of its own X server. The production's
// files are seen from a folder of the test's own ("demo", where imgui.ini is written).
class PlayerWindowTest : public ::testing::Test {
protected:
    PlayerWindowTest() = default;
    // With an X screen of another size, as "1280x720x24".
    explicit PlayerWindowTest(const std::string& screen) : x(dir, screen) {}

    // Starts the player on `script` in the folder, with extra environment entries
    // ("NAME=value"), and waits for its window, titled by the script's "window"."caption". The
    // production's entries named in `copied` are copies, not links, so that the player may
    // write into them. Call through ASSERT_NO_FATAL_FAILURE.
    void launch(const nlohmann::json& script, const std::vector<std::string>& copied = {},
                const std::vector<std::string>& environment = {}) {
        ASSERT_FALSE(x.display.empty()) << slurp(dir.file("xvfb.err"));
        if (!std::filesystem::exists(folder())) {
            std::filesystem::create_directory(folder());
            for (const auto& entry : std::filesystem::directory_iterator(demoDir)) {
                const std::string name = entry.path().filename().string();
                if (name == "script.json" || name == "imgui.ini")
                    continue;
                if (std::find(copied.begin(), copied.end(), name) != copied.end())
                    std::filesystem::copy(entry.path(), folder() / name,
                                          std::filesystem::copy_options::recursive);
                else
                    std::filesystem::create_symlink(entry.path(), folder() / name);
            }
        }
        const std::string path = dir.write("script.json", script.dump(2));
        std::vector<std::string> entries = environment;
        entries.push_back("DISPLAY=" + x.display);
        player = std::make_unique<ChildRun>(
            std::vector<std::string>{DEMO_BINARY_DIR "/demoplayer", path}, folder().string(),
            entries, dir.file("stdout.txt"), dir.file("stderr.txt"));
        const std::string caption = script["window"]["caption"].get<std::string>();
        std::FILE* search =
            popen(("DISPLAY=" + x.display +
                   " timeout 60 xdotool search --sync --onlyvisible --name '^" + caption + "$'")
                      .c_str(),
                  "r");
        ASSERT_NE(search, nullptr);
        char line[64] = {};
        window = 0;
        if (std::fgets(line, sizeof line, search))
            window = std::strtoul(line, nullptr, 10);
        pclose(search);
        ASSERT_NE(window, 0u) << "no window\n" << output();
    }

    std::filesystem::path folder() const { return dir.path() / "demo"; }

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
    // A key held until what it does shows, or for the time given.
    bool holdKeyUntil(const std::string& key, const std::function<bool()>& done,
                      std::chrono::milliseconds limit) {
        if (!xdotool("windowfocus " + std::to_string(window) + " keydown " + key))
            return false;
        const bool shown = waitUntil(done, limit);
        xdotool("keyup " + key);
        // A release and the next press read in one turn would make no new press.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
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
    std::string output() { return slurp(dir.file("stdout.txt")) + slurp(dir.file("stderr.txt")); }

    TempDir dir;
    XServer x{dir};
    std::unique_ptr<ChildRun> player;
    unsigned long window = 0;
};

} // namespace testsupport
