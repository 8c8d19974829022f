// How a run that exports ends outside a bare terminal: with its output read through a pipe whose
// reader goes away (a tee that Ctrl+C ended), with a standard error that takes nothing (a pager
// left open), and started by a launcher that ignores SIGCHLD. The video is finished, or the
// player ends as it says, and nothing of the export is left behind.
#include "tests/runtime/ChildRun.h"
#include "tests/runtime/PlayerFiles.h"
#include "tests/support/FullPipe.h"
#include "tests/support/Processes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::slurp;
using testsupport::waitUntil;

// The player (or `launcher` before it) on a script that exports the sample production for 600 s
// through ffmpeg with `params` to "out.mkv" in `dir`, from the production's folder, with TMPDIR
// "tmp" in `dir`; its standard output and error are the descriptors given. Killed and reaped at
// the end if still running.
class Player {
public:
    Player(const testsupport::TempDir& dir, const std::string& params, int outFd, int errFd,
           double duration = 600.0, std::vector<std::string> launcher = {})
        : tmp(dir.path() / "tmp"), out(dir.file("out.mkv")) {
        std::filesystem::create_directories(tmp);
        json script = testsupport::smallProductionScript(duration);
        testsupport::exportVideo(script, 10, "ffmpeg", params, out);
        const std::string path = dir.write("script.json", script.dump(2));
        std::vector<std::string> args = std::move(launcher);
        args.push_back(DEMO_BINARY_DIR "/demoplayer");
        args.push_back(path);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = {"TMPDIR=" + tmp.string()};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("TMPDIR=", 0) != 0)
                environment.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            testsupport::resetSignals();
            const int in = open("/dev/null", O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 ||
                chdir(testsupport::demoDir.c_str()) != 0)
                _exit(127);
            execvpe(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Player() {
        if (pid > 0 && !waitFor(0ms)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        // An encoder that a failed run left behind would run for good.
        for (const pid_t left : testsupport::processesMentioning(tmp.string()))
            kill(left, SIGKILL);
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool waitFor(std::chrono::milliseconds limit) {
        if (reaped)
            return true;
        auto ended = [&] { return waitpid(pid, &status, WNOHANG) == pid; };
        reaped = ended() || waitUntil(ended, limit, 20ms);
        return reaped;
    }
    // Its exit code once it has ended by itself, else -1.
    int exitCode() const { return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    // Whether the encoder has written more than `bytes` of the video while the player runs.
    bool videoGrows(std::uintmax_t bytes) {
        return waitUntil(
                   [&] {
                       std::error_code ec;
                       const std::uintmax_t size = std::filesystem::file_size(out, ec);
                       return (!ec && size > bytes) || waitFor(0ms);
                   },
                   testsupport::timeLeft(), 50ms) &&
               !reaped;
    }
    // Nothing of the export is left: no process that names the FIFO, no FIFO folder.
    void expectNothingLeft() {
        EXPECT_TRUE(
            waitUntil([&] { return testsupport::processesMentioning(tmp.string()).empty(); }, 30s))
            << "the encoder was left running";
        EXPECT_FALSE(testsupport::fifoFolderLeft(tmp)) << "the FIFO folder was left behind";
    }

    pid_t pid = -1;
    const std::filesystem::path tmp;
    const std::string out;

private:
    int status = 0;
    bool reaped = false;
};

// Whether the video decodes without an error and holds frames; `report` says what ffprobe said.
bool decodes(const testsupport::TempDir& dir, const std::string& video, std::string& report) {
    const std::string probe = dir.file("probe.txt");
    const int status = std::system(("ffprobe -v error -count_frames -select_streams v:0 "
                                    "-show_entries stream=nb_read_frames -of csv=p=0 '" +
                                    video + "' > '" + probe + "' 2>&1")
                                       .c_str());
    report = slurp(probe);
    return status == 0 && std::atoi(report.c_str()) > 0;
}

// A pipe and a thread that reads it, as tee does, until it is told to go.
class Reader {
public:
    Reader() {
        if (pipe2(fds, O_CLOEXEC) != 0)
            fds[0] = fds[1] = -1;
        thread = std::thread([this] {
            char buffer[4096];
            while (!leaving) {
                pollfd p{fds[0], POLLIN, 0};
                if (poll(&p, 1, 20) == 1 && read(fds[0], buffer, sizeof buffer) <= 0)
                    break;
            }
        });
    }
    ~Reader() {
        go();
        if (fds[1] >= 0)
            close(fds[1]);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    int writeEnd() const { return fds[1]; }
    // The reader goes away: a write to the pipe fails from now on.
    void go() {
        leaving = true;
        if (thread.joinable())
            thread.join();
        if (fds[0] >= 0)
            close(fds[0]);
        fds[0] = -1;
    }

private:
    int fds[2] = {-1, -1};
    std::atomic<bool> leaving{false};
    std::thread thread;
};

} // namespace

// `demoplayer script.json 2>&1 | tee log`, then Ctrl+C: the terminal ends tee too. The lines
// the player writes after that are dropped, and so are the encoder's (ffmpeg's progress on the
// same pipe): the first quit request finishes the video as in a terminal, with exit code 0.
TEST(RunEnds, AGoneReaderOfTheOutputEndsNothing) {
    struct Case {
        const char* what;
        bool errorToo;
    };
    const Case cases[] = {{"standard output and error", true}, {"standard output only", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        Reader tee;
        const int err =
            open(dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        // ffmpeg at its own log level: its banner and progress line go to standard error.
        Player player(dir, "-c:v ffv1 -c:a pcm_s16le", tee.writeEnd(),
                      c.errorToo ? tee.writeEnd() : err);
        close(err);
        ASSERT_TRUE(player.videoGrows(20000)) << slurp(dir.file("stderr.txt"));

        tee.go();
        kill(player.pid, SIGINT);
        ASSERT_TRUE(player.waitFor(testsupport::timeLeft())) << "still running after the signal";
        EXPECT_EQ(player.exitCode(), 0) << slurp(dir.file("stderr.txt"));
        player.expectNothingLeft();
        std::string report;
        EXPECT_TRUE(decodes(dir, player.out, report)) << report;
    }
}

// A standard error that takes nothing (a full pipe that nobody reads) holds the line of the
// third quit request: the player ends all the same, with exit code 1, the encoder killed and the
// FIFO removed. The three signals go at once, one of each kind, so that the player has not
// answered the first two.
TEST(RunEnds, TheThirdSignalEndsThePlayerWhenStandardErrorBlocks) {
    testsupport::TempDir dir;
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const int out =
        open(dir.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    Player player(dir, testsupport::losslessParams, out, fds[1]);
    close(out);
    // What the player said on standard error, for a failure: the pipe holds it unread.
    auto said = [&] {
        std::string text;
        char buffer[4096];
        pollfd p{fds[0], POLLIN, 0};
        for (ssize_t n; poll(&p, 1, 0) == 1 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return slurp(dir.file("stdout.txt")) + text;
    };
    ASSERT_TRUE(player.videoGrows(20000)) << said();

    ASSERT_TRUE(testsupport::fillPipe(fds[1]));
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        kill(player.pid, signal);

    const bool ended = player.waitFor(testsupport::timeLeft());
    close(fds[0]);
    close(fds[1]);
    ASSERT_TRUE(ended) << "still running after the third signal";
    EXPECT_EQ(player.exitCode(), 1);
    player.expectNothingLeft();
}

// Started by a launcher that ignores SIGCHLD, which a child inherits, the player still sees its
// encoder end: an export that ends at its duration is complete, with exit code 0.
TEST(RunEnds, AnIgnoredSigchldIsNotInherited) {
    testsupport::TempDir dir;
    const int out =
        open(dir.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err =
        open(dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    ASSERT_GE(err, 0);
    Player player(dir, testsupport::losslessParams, out, err, 2.0,
                  {"perl", "-e", "$SIG{CHLD} = 'IGNORE'; exec @ARGV or exit 127"});
    close(out);
    close(err);
    ASSERT_TRUE(player.waitFor(testsupport::timeLeft())) << "still running";
    const std::string said = slurp(dir.file("stdout.txt")) + slurp(dir.file("stderr.txt"));
    EXPECT_EQ(player.exitCode(), 0) << said;
    EXPECT_EQ(said.find("incomplete"), std::string::npos) << said;
    player.expectNothingLeft();
    std::string report;
    EXPECT_TRUE(decodes(dir, player.out, report)) << report;
}
