// The third quit signal comes when the player has not answered the first two: it ends the player
// at once, wherever it is, with exit code 1 and one line on standard error. Of an export nothing
// is left: the encoder's whole group is killed, also members that ignore SIGTERM, and the FIFO's
// folder is removed.
#include "tests/runtime/EncoderStandIns.h"
#include "tests/runtime/ExportAtWindowTest.h"
#include "tests/support/Processes.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using testsupport::waitUntil;

// Where the player is when the signals come.
enum class Stage {
    // Exporting into an encoder that ignores SIGTERM, as one finishing its file may: the first
    // signal finishes the video, the second gives it up, which takes the SIGTERM's grace.
    Exporting,
    // Waiting for an encoder that has not opened its input yet (up to 5 s).
    Connecting,
};

// Writes its process id next to itself (<path>.pid) once started as `stage` says, with its whole
// group ignoring SIGTERM. Exporting, it reads 64 KiB of its input into the output file every
// 50 ms, and after the end of its input never ends; connecting, it never opens its input.
std::string writeEncoder(const testsupport::TempDir& dir, Stage stage) {
    const std::string announce = "echo $$ > \"$0.pid.part\" && mv \"$0.pid.part\" \"$0.pid\"\n";
    const std::string body =
        stage == Stage::Connecting
            ? announce
            : "exec 3<\"$2\"\n" + announce +
                  "while [ \"$(dd bs=65536 count=1 <&3 2>/dev/null | tee -a \"$out\" | wc -c)\" "
                  "-gt 0 ]; do\n"
                  "  sleep 0.05\n"
                  "done\n";
    return testsupport::writeExecutable(dir, "encoder.sh",
                                        "#!/bin/sh\n"
                                        "trap '' TERM\n"
                                        "for a; do out=$a; done\n" +
                                            body + "exec sleep 1000 >/dev/null 2>&1\n");
}

class ThirdQuitSignal : public testsupport::ExportAtWindowTest {
protected:
    // Starts the player exporting into a fresh encoder stand-in of `stage`, in a fresh TMPDIR,
    // and waits until the encoder has started. Call through ASSERT_NO_FATAL_FAILURE.
    void startExport(Stage stage) {
        std::filesystem::remove_all(tmp());
        std::filesystem::create_directories(tmp());
        const std::string encoder = writeEncoder(dir, stage);
        std::filesystem::remove(encoder + ".pid");
        encoderPid = 0;
        nlohmann::json script = testsupport::sessionScript(64, 36, "third signal test");
        testsupport::exportVideo(script, 30, encoder, "", out());
        ASSERT_NO_FATAL_FAILURE(launch(script, {}, {"TMPDIR=" + tmp().string()}));
        ASSERT_TRUE(waitUntil([&] { return testsupport::writtenPid(encoder) != 0; }, 480s))
            << output();
        encoderPid = testsupport::writtenPid(encoder);
    }

    // Sends the signals to the player, `apart` from each other. A signal of a kind sent before
    // waits until the player has taken that one: one still pending would swallow it.
    void send(const std::vector<int>& signals, std::chrono::milliseconds apart) {
        for (std::size_t i = 0; i < signals.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(apart);
            const auto until = std::chrono::steady_clock::now() + 60s;
            while (pending(signals[i]) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
            kill(player->id(), signals[i]);
        }
    }

    // Whether a signal of the kind waits to be taken by the player, as /proc shows it.
    bool pending(int signal) {
        const std::string status =
            testsupport::slurp("/proc/" + std::to_string(player->id()) + "/status");
        const std::size_t at = status.find("ShdPnd:");
        if (at == std::string::npos)
            return false;
        const unsigned long long mask = std::stoull(status.substr(at + 7), nullptr, 16);
        return (mask >> (signal - 1) & 1) != 0;
    }

    // The player has ended with exit code 1, its standard error ending with `line`, said once,
    // and has left no encoder and no FIFO folder.
    void expectEndedAtOnce(const std::string& line) {
        ASSERT_TRUE(player->waitFor(60s)) << "still running 60 s after the third signal\n"
                                          << output();
        EXPECT_EQ(player->exitCode(), 1) << output();
        const std::string err = testsupport::slurp(dir.file("stderr.txt"));
        // Its first place is where it ends the output: the last line, and said once.
        EXPECT_TRUE(err.size() >= line.size() && err.find(line) == err.size() - line.size())
            << "not the one last line: " << line << "in:\n"
            << err;
        // SIGKILL is sent, not waited for: the members go a moment later.
        if (encoderPid > 0) {
            EXPECT_TRUE(
                waitUntil([&] { return !testsupport::processGroupRunning(encoderPid); }, 30s))
                << "the encoder was left running";
        }
        EXPECT_FALSE(testsupport::fifoFolderLeft(tmp())) << "the FIFO folder was left behind";
    }
};

} // namespace

// Three signals while an export runs. The player reads its quit requests every 50 ms, and gives
// the export up within the SIGTERM's grace: the three signals go at once, one of each kind,
// since a signal still pending swallows another of its kind.
TEST_F(ThirdQuitSignal, ThirdSignalKillsTheEncoderAndRemovesTheFifo) {
    struct Case {
        const char* what;
        Stage stage;
        std::vector<int> signals;
        std::chrono::milliseconds apart;
    };
    const Case cases[] = {
        {"SIGTERM, SIGHUP and SIGINT at once while exporting",
         Stage::Exporting,
         {SIGTERM, SIGHUP, SIGINT},
         0ms},
    };
    // A frame of 64x36 pixels with its sound, as the stream carries it at 30 frames a second.
    const std::uintmax_t frameBytes = 16 + 64 * 36 * 3 + 1470 * 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(out());
        ASSERT_NO_FATAL_FAILURE(startExport(c.stage));
        if (c.stage == Stage::Exporting) {
            // Frames flow once the encoder has taken ten.
            ASSERT_TRUE(waitUntil(
                [&] {
                    std::error_code ec;
                    return std::filesystem::file_size(out(), ec) > 10 * frameBytes && !ec;
                },
                480s))
                << output();
        }

        send(c.signals, c.apart);
        expectEndedAtOnce("error: the video \"" + out() +
                          "\" is incomplete: the player was ended at the third quit request and "
                          "the encoder killed\n");
        TearDown();
    }
}

class QuitWhileConnecting : public ThirdQuitSignal {};

// While the player waits for an encoder that has not opened its input yet (up to 5 s), a quit
// request is answered at once: no frame has been made, so the encoder is ended before it can
// touch its output, which stays as it was, and one line says that no video was made. SIGINT as
// Ctrl+C sends it, once or twice.
TEST_F(QuitWhileConnecting, AQuitIsAnsweredAtOnceAndMakesNoVideo) {
    struct Case {
        const char* what;
        std::vector<int> signals;
    };
    const Case cases[] = {
        {"one SIGINT", {SIGINT}},
        {"two SIGINTs 50 ms apart", {SIGINT, SIGINT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = "an earlier render\n";
        dir.write("out.avi", before);
        ASSERT_NO_FATAL_FAILURE(startExport(Stage::Connecting));

        send(c.signals, 50ms);
        ASSERT_TRUE(player->waitFor(testsupport::timeLeft())) << "still running after the signals\n"
                                                              << output();
        EXPECT_EQ(player->exitCode(), 1) << output();
        const std::string err = testsupport::slurp(dir.file("stderr.txt"));
        const std::string line = "error: no video was made: the export was ended at your request "
                                 "before its first frame; \"" +
                                 out() + "\" is as it was\n";
        EXPECT_TRUE(err.size() >= line.size() && err.find(line) == err.size() - line.size())
            << "not the one last line: " << line << "in:\n"
            << err;
        EXPECT_EQ(testsupport::slurp(out()), before) << "the earlier video was replaced";
        EXPECT_TRUE(waitUntil([&] { return !testsupport::processGroupRunning(encoderPid); }, 30s))
            << "the encoder was left running";
        EXPECT_FALSE(testsupport::fifoFolderLeft(tmp())) << "the FIFO folder was left behind";
        TearDown();
    }
}

// Without an export the third signal still ends the player at once: here while it waits for a
// sync editor that takes the connection but never answers the greeting (2 s), when it reads no
// quit request.
TEST_F(ThirdQuitSignal, ThirdSignalEndsThePlayerWithoutAnExport) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    nlohmann::json script = testsupport::sessionScript(64, 36, "third signal test");
    script["rocket"]["remote"] = true;
    script["rocket"]["remoteServer"] = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    std::filesystem::create_directories(tmp());
    const std::string path = dir.write("script.json", script.dump(2));
    player = std::make_unique<testsupport::ChildRun>(
        std::vector<std::string>{DEMO_BINARY_DIR "/demoplayer", path}, testsupport::demoDir,
        std::vector<std::string>{"DISPLAY=" + x.display, "TMPDIR=" + tmp().string()},
        dir.file("stdout.txt"), dir.file("stderr.txt"));

    // Connected, the player waits for the greeting.
    pollfd incoming{listener, POLLIN, 0};
    ASSERT_EQ(poll(&incoming, 1, 480000), 1) << output();
    const int link = accept(listener, nullptr, nullptr);
    ASSERT_GE(link, 0);
    send({SIGINT, SIGINT, SIGINT}, 50ms);
    expectEndedAtOnce("error: the player was ended at the third quit request\n");
    close(link);
    close(listener);
}
