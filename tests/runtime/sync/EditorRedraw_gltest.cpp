// The demoplayer executable against a sync editor on a loopback port: keys that arrive while
// the editor holds the player paused must reach the picture. The frames are read back from a
// video export, which writes one frame per turn, drawn or not.
#include "tests/runtime/PlayerFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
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

std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// An editor that pauses the player at once, answers the tracks it is asked for with no keys,
// then sets "tonemap#exposure" (0 blanks the picture) to 1.2 and, a second later, back to 0,
// and finally goes away, which resumes playback.
class PausingEditor {
public:
    PausingEditor() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
        worker = std::thread([this] { serve(); });
    }
    ~PausingEditor() {
        worker.join();
        ::close(listener);
    }
    PausingEditor(const PausingEditor&) = delete;
    PausingEditor& operator=(const PausingEditor&) = delete;

    std::uint16_t port = 0;
    std::atomic<bool> keysSent = false;

private:
    // Exactly n bytes, or false when they do not come within the wait.
    bool receive(int peer, std::string& out, std::size_t n, std::chrono::milliseconds wait) {
        out.clear();
        auto end = std::chrono::steady_clock::now() + wait;
        while (out.size() < n) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd entry{peer, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) != 1)
                return false;
            char buffer[256];
            ssize_t got = ::recv(peer, buffer, std::min(n - out.size(), sizeof buffer), 0);
            if (got <= 0)
                return false;
            out.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    void send(int peer, const std::string& data) {
        ::send(peer, data.data(), data.size(), MSG_NOSIGNAL);
    }

    void serve() {
        pollfd entry{listener, POLLIN, 0};
        if (port == 0 || ::poll(&entry, 1, 60000) != 1)
            return;
        int peer = ::accept(listener, nullptr, nullptr);
        if (peer < 0)
            return;
        int on = 1;
        setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::string data;
        if (receive(peer, data, 19, 10s) && data == "hello, synctracker!") {
            send(peer, std::string("hello, demo!") + '\x04' + '\x01');
            // Track requests come while the paused frame draws (the parts load before it);
            // once the exposure is asked for, a pause means the frame is done.
            std::map<std::string, std::uint32_t> indices;
            while (receive(peer, data, 1, indices.count("tonemap#exposure") ? 500ms : 60000ms)) {
                std::string field;
                if (data[0] == 2 && receive(peer, field, 4, 1s)) {
                    std::uint32_t size = 0;
                    for (char c : field)
                        size = size << 8 | static_cast<unsigned char>(c);
                    std::string name;
                    if (!receive(peer, name, size, 1s))
                        break;
                    indices.emplace(name, static_cast<std::uint32_t>(indices.size()));
                } else if (data[0] != 3 || !receive(peer, field, 4, 1s)) {
                    break;
                }
            }
            if (auto it = indices.find("tonemap#exposure"); it != indices.end()) {
                for (auto [exposure, hold] : {std::pair(1.2f, 1000ms), std::pair(0.0f, 200ms)}) {
                    send(peer, '\0' + be32(it->second) + be32(0) +
                                   be32(std::bit_cast<std::uint32_t>(exposure)) + '\0');
                    std::this_thread::sleep_for(hold);
                }
                keysSent = true;
            }
        }
        ::close(peer);
    }

    int listener = -1;
    std::thread worker;
};

} // namespace

TEST(EditorRedraw, KeysArrivingWhilePausedAreDrawn) {
    testsupport::TempDir dir;
    PausingEditor editor;
    ASSERT_NE(editor.port, 0);

    json script = testsupport::smallProductionScript(0.5);
    script["rocket"]["remote"] = true;
    script["rocket"]["remoteServer"] = "127.0.0.1:" + std::to_string(editor.port);
    script["videoExport"]["doExport"] = true;
    script["videoExport"]["targetFPS"] = 30;
    script["videoExport"]["execPath"] = writeCopyEncoder(dir);
    script["videoExport"]["params"] = "";
    script["videoExport"]["outFile"] = dir.file("show.avi");
    const PlayerRun run = runPlayer(dir, dir.write("script.json", script.dump(2)));
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    ASSERT_TRUE(editor.keysSent) << "the player asked for no exposure track";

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
