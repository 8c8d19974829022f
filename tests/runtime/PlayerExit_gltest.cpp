// How a run of the demoplayer executable ends: at the duration past the end of its music, and
// on SIGINT, SIGTERM or SIGHUP as on ESC, unless it was started to ignore SIGHUP; a closed
// terminal is one request. Each run is bounded and killed if it overstays.
#include "tests/runtime/ChildRun.h"
#include "tests/runtime/PlayerFiles.h"
#include "tests/support/Processes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/Wav.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

using testsupport::demoDir;
using testsupport::slurp;
using testsupport::smallProductionScript;

// The player on `script`, from the sample production's folder.
std::unique_ptr<testsupport::ChildRun> startPlayer(const testsupport::TempDir& dir,
                                                   const json& script,
                                                   std::vector<std::string> environment = {},
                                                   bool ownProcessGroup = false) {
    const std::string path = dir.write("script.json", script.dump(2));
    return std::make_unique<testsupport::ChildRun>(
        std::vector<std::string>{DEMO_BINARY_DIR "/demoplayer", path}, demoDir, environment,
        dir.file("stdout.txt"), dir.file("stderr.txt"), ownProcessGroup);
}

std::uintmax_t sizeOf(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

std::string output(const testsupport::TempDir& dir) {
    return slurp(dir.file("stdout.txt")) + slurp(dir.file("stderr.txt"));
}

// A script in `dir` that exports the sample production for 600 s, losslessly, to "out.mkv" in
// `dir`, and the TMPDIR of its run, "tmp"; the script's path.
std::string writeExportScript(const testsupport::TempDir& dir) {
    std::filesystem::create_directory(dir.path() / "tmp");
    json script = smallProductionScript(600.0);
    testsupport::exportVideo(script, 10, "ffmpeg", testsupport::losslessParams,
                             dir.file("out.mkv"));
    return dir.write("script.json", script.dump(2));
}

// Whether the video at `path` decodes without an error; `report` names what ffprobe said.
bool decodesCleanly(const testsupport::TempDir& dir, const std::string& path, std::string& report) {
    const std::string probe = dir.file("probe.txt");
    const std::string command = "ffprobe -v error -count_frames -show_entries "
                                "stream=codec_type,nb_read_frames -of compact '" +
                                path + "' > '" + probe + "' 2>&1";
    const int status = std::system(command.c_str());
    report = slurp(probe);
    return status == 0 && report.find("codec_type=video|nb_read_frames=") != std::string::npos &&
           report.find("rror") == std::string::npos;
}

// The player whose command line holds `scriptPath`; 0 while there is none.
pid_t playerRunning(const std::string& scriptPath) {
    for (const pid_t pid : testsupport::processesMentioning(scriptPath))
        if (slurp("/proc/" + std::to_string(pid) + "/comm").rfind("demoplayer", 0) == 0)
            return pid;
    return 0;
}

// Whether the process is stopped (by Ctrl+Z).
bool stopped(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && stat.find(" T ", close) == close + 1;
}

} // namespace

// The music clock goes on in silence past the end of the music, so the run ends at the
// duration, not at the end of the music and not never.
TEST(PlayerExit, ProductionModeEndsAtTheDurationPastAShorterSoundtrack) {
    testsupport::TempDir dir;
    const std::string music = dir.file("short.wav");
    testsupport::writeWav(music, 48000, 2, std::vector<std::int16_t>(48000 * 2, 0)); // 1 s
    json script = smallProductionScript(5.0);
    script["music"] = music;
    const auto start = std::chrono::steady_clock::now();
    auto player = startPlayer(dir, script);
    ASSERT_TRUE(player->waitFor(testsupport::timeLeft())) << "still running\n" << output(dir);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(player->exitCode(), 0) << output(dir);
    EXPECT_EQ(output(dir).find("failed, force nosound"), std::string::npos) << output(dir);
    EXPECT_GE(took.count(), 5.0) << "ended before the duration";
}

// Each quit signal ends the run as ESC does: the export is closed complete, its FIFO folder is
// gone and the exit code is 0. Ctrl+C at a terminal signals the whole job; the encoder, in a
// group of its own, still gets the end of its input rather than the signal.
TEST(PlayerExit, QuitSignalsEndAnExportCleanly) {
    struct Case {
        const char* what;
        int signal;
        bool wholeGroup;
    };
    const Case cases[] = {{"SIGTERM", SIGTERM, false},
                          {"SIGINT", SIGINT, false},
                          {"Ctrl+C", SIGINT, true},
                          {"SIGHUP", SIGHUP, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::filesystem::path tmp = dir.path() / "tmp";
        std::filesystem::create_directory(tmp);
        json script = smallProductionScript(600.0);
        testsupport::exportVideo(script, 10, "ffmpeg", testsupport::losslessParams,
                                 dir.file("out.mkv"));
        // An audio output keeps SDL's audio running, as on a desktop.
        auto player = startPlayer(dir, script, {"TMPDIR=" + tmp.string(), "SDL_AUDIODRIVER=dummy"},
                                  c.wholeGroup);

        // Frames are flowing once the encoder has written some of the file.
        const auto until = std::chrono::steady_clock::now() + testsupport::timeLeft();
        while (sizeOf(dir.file("out.mkv")) < 20000 && std::chrono::steady_clock::now() < until &&
               !player->waitFor(0ms))
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(player->running()) << output(dir);
        ASSERT_GE(sizeOf(dir.file("out.mkv")), 20000u) << output(dir);

        kill(c.wholeGroup ? -player->id() : player->id(), c.signal);
        ASSERT_TRUE(player->waitFor(testsupport::timeLeft())) << "still running after the signal\n"
                                                              << output(dir);
        EXPECT_EQ(player->exitCode(), 0) << output(dir);
        EXPECT_FALSE(testsupport::fifoFolderLeft(tmp)) << "the FIFO folder was left behind";

        std::string report;
        EXPECT_TRUE(decodesCleanly(dir, dir.file("out.mkv"), report)) << report;
    }
}

// Started to ignore SIGHUP (nohup), the player keeps ignoring it: the show goes on rendering
// after one, and SIGTERM still ends it.
TEST(PlayerExit, AnIgnoredSighupStaysIgnored) {
    testsupport::TempDir dir;
    const std::string path = writeExportScript(dir);
    const std::filesystem::path tmp = dir.path() / "tmp";
    const std::string out = dir.file("out.mkv");
    // The shell ignores SIGHUP, as nohup does, and the player inherits that through exec.
    testsupport::ChildRun player(
        {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" \"$1\"", DEMO_BINARY_DIR "/demoplayer", path},
        demoDir, {"TMPDIR=" + tmp.string()}, dir.file("stdout.txt"), dir.file("stderr.txt"));
    // Frames flow once the encoder has written some of the file; rendering goes on while the
    // file grows.
    auto grows = [&](std::uintmax_t by) {
        const std::uintmax_t from = sizeOf(out);
        const auto until = std::chrono::steady_clock::now() + testsupport::timeLeft();
        while (sizeOf(out) < from + by && std::chrono::steady_clock::now() < until &&
               player.running() && !player.waitFor(0ms))
            std::this_thread::sleep_for(50ms);
        return sizeOf(out) >= from + by;
    };
    ASSERT_TRUE(grows(20000)) << output(dir);

    kill(player.id(), SIGHUP);
    // Taken for a quit request, it would have the video finished and the player end.
    ASSERT_FALSE(player.waitFor(10s)) << "SIGHUP ended the player\n" << output(dir);
    EXPECT_EQ(output(dir).find("waiting for the encoder to finish"), std::string::npos)
        << "SIGHUP was taken for a quit request\n"
        << output(dir);
    EXPECT_TRUE(grows(20000)) << "rendering stopped after SIGHUP\n" << output(dir);

    kill(player.id(), SIGTERM);
    ASSERT_TRUE(player.waitFor(testsupport::timeLeft())) << "still running after SIGTERM\n"
                                                         << output(dir);
    EXPECT_EQ(player.exitCode(), 0) << output(dir);
    EXPECT_FALSE(testsupport::fifoFolderLeft(tmp)) << "the FIFO folder was left behind";
}

// Closing the terminal that runs an export is one quit request, however the shell tells it: the
// foreground job gets a SIGHUP from the shell and one from the kernel as the shell exits (late
// behind an exit trap that takes its time); a job stopped with Ctrl+Z gets SIGHUP, SIGTERM and
// SIGCONT from the shell at once. The video is finished, not given up. A Ctrl+C before the
// terminal is closed is a request of its own: the two give the export up. The player runs as a
// job of an interactive shell on a pseudo-terminal, and the terminal is closed as a terminal
// window is.
TEST(PlayerExit, ClosingTheTerminalIsOneRequest) {
    enum class Before { Nothing, SlowExitTrap, CtrlZ, CtrlC };
    struct Case {
        const char* what;
        Before before;
        bool finishes;
    };
    const Case cases[] = {
        {"the job in the foreground", Before::Nothing, true},
        {"a shell whose exit trap takes 7 s", Before::SlowExitTrap, true},
        {"a job stopped with Ctrl+Z", Before::CtrlZ, true},
        {"Ctrl+C, then the terminal closed", Before::CtrlC, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::filesystem::path tmp = dir.path() / "tmp";
        std::filesystem::create_directory(tmp);
        const std::string out = dir.file("out.mkv");
        // ffmpeg, and then more time after it: the requests that come late (the kernel's
        // SIGHUP behind the exit trap) still find the player waiting for its encoder.
        const std::string encoder =
            testsupport::writeExecutable(dir, "slow-end.sh",
                                         std::string("#!/bin/sh\n"
                                                     "ffmpeg \"$@\" || exit\n"
                                                     "exec sleep ") +
                                             (c.finishes ? "10" : "60") + "\n");
        json script = smallProductionScript(600.0);
        testsupport::exportVideo(script, 10, encoder, testsupport::losslessParams, out);
        const std::string path = dir.write("script.json", script.dump(2));
        // The job's shell outlives the hangup to write down how the player ended.
        const std::string job =
            dir.write("job.sh", "trap : HUP TERM INT\n"
                                "echo $$ > job.pid\n"
                                "cd \"$3\" || exit\n"
                                "\"$1\" \"$2\" > \"$OLDPWD/stdout.txt\" "
                                "2> \"$OLDPWD/stderr.txt\"\n"
                                "echo $? > \"$OLDPWD/code.part\"\n"
                                "mv \"$OLDPWD/code.part\" \"$OLDPWD/code.txt\"\n");

        // The shell's environment is made before the fork: the child only changes folder and
        // execs.
        std::vector<std::string> environment = {"TMPDIR=" + tmp.string(), "PS1=$ "};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0 && std::strncmp(*e, "PS1=", 4) != 0)
                environment.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const char* argv[] = {"bash", "--norc", "--noprofile", "-i", nullptr};
        int terminal = -1;
        const pid_t shell = forkpty(&terminal, nullptr, nullptr, nullptr);
        ASSERT_GE(shell, 0) << "no pseudo-terminal: " << std::strerror(errno);
        if (shell == 0) {
            testsupport::resetSignals();
            if (chdir(dir.path().c_str()) == 0)
                execvpe("bash", const_cast<char**>(argv), envp.data());
            _exit(127);
        }
        // Whatever happens, nothing of the run is left.
        struct Cleanup {
            const testsupport::TempDir& dir;
            const std::filesystem::path& tmp;
            pid_t shell;
            int& terminal;
            ~Cleanup() {
                if (terminal >= 0)
                    close(terminal);
                if (const pid_t job = testsupport::pidInFile(dir.file("job.pid")); job > 0)
                    kill(-job, SIGKILL);
                for (const pid_t left : testsupport::processesMentioning(tmp.string()))
                    kill(left, SIGKILL);
                kill(shell, SIGKILL);
                waitpid(shell, nullptr, 0);
            }
        } cleanup{dir, tmp, shell, terminal};
        // What the shell writes to the terminal is read and dropped, so that it never blocks.
        auto drainFor = [&](std::chrono::milliseconds time) {
            const auto until = std::chrono::steady_clock::now() + time;
            char buffer[4096];
            do {
                pollfd p{terminal, POLLIN, 0};
                if (poll(&p, 1, 20) == 1 && read(terminal, buffer, sizeof buffer) <= 0)
                    std::this_thread::sleep_for(20ms);
            } while (std::chrono::steady_clock::now() < until);
        };
        auto type = [&](const std::string& text) {
            return write(terminal, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        };
        drainFor(500ms);
        if (c.before == Before::SlowExitTrap) {
            ASSERT_TRUE(type("trap 'sleep 7' EXIT\n"));
        }
        ASSERT_TRUE(type("bash '" + job + "' '" DEMO_BINARY_DIR "/demoplayer' '" + path + "' '" +
                         demoDir + "'\n"));

        // Frames are flowing once the encoder has written some of the file.
        const auto until = std::chrono::steady_clock::now() + testsupport::timeLeft();
        while (sizeOf(out) < 20000 && std::chrono::steady_clock::now() < until &&
               !std::filesystem::exists(dir.file("code.txt")))
            drainFor(50ms);
        ASSERT_GE(sizeOf(out), 20000u) << output(dir);
        ASSERT_FALSE(std::filesystem::exists(dir.file("code.txt"))) << output(dir);

        if (c.before == Before::CtrlZ) {
            const pid_t player = playerRunning(path);
            ASSERT_GT(player, 0);
            ASSERT_TRUE(type("\x1a"));
            ASSERT_TRUE(testsupport::waitUntil(
                [&] {
                    drainFor(20ms);
                    return stopped(player);
                },
                60s))
                << "Ctrl+Z did not stop the player";
        } else if (c.before == Before::CtrlC) {
            ASSERT_TRUE(type("\x03"));
            // Rendering stops at the first request: the second comes while the encoder works.
            ASSERT_TRUE(testsupport::waitUntil(
                [&] {
                    drainFor(20ms);
                    return slurp(dir.file("stdout.txt")).find("waiting for the encoder") !=
                           std::string::npos;
                },
                testsupport::timeLeft()))
                << output(dir);
        }

        close(terminal);
        terminal = -1;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return std::filesystem::exists(dir.file("code.txt")); }, testsupport::timeLeft()))
            << "still running after the terminal was closed\n"
            << output(dir);
        EXPECT_FALSE(testsupport::fifoFolderLeft(tmp)) << "the FIFO folder was left behind";
        if (c.finishes) {
            EXPECT_EQ(slurp(dir.file("code.txt")), "0\n") << output(dir);
            EXPECT_EQ(output(dir).find("incomplete"), std::string::npos) << output(dir);
            std::string report;
            EXPECT_TRUE(decodesCleanly(dir, out, report)) << report;
        } else {
            EXPECT_EQ(slurp(dir.file("code.txt")), "1\n") << output(dir);
            EXPECT_NE(output(dir).find("is incomplete: the export was given up at your request"),
                      std::string::npos)
                << output(dir);
        }
    }
}
