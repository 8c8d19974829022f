// run.sh without a display, stopped as a terminal stops it: the export is finished or given up as
// the player answers quit requests, run.sh reports what the video holds, and neither the X
// server, the player, the encoder nor a temporary folder outlives it. Each run uses a copy of the
// run layout whose install and build steps do nothing and whose production lasts 600 s.
#include "tests/runtime/ChildRun.h"
#include "tests/runtime/PlayerFiles.h"
#include "tests/support/Processes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::slurp;

// Ends whatever of a run is left when a test stops early: every process that mentions the run's
// folder (the X server its auth file, the encoder its FIFO, the player its script).
struct LeftoverSweep {
    std::string folder;
    ~LeftoverSweep() {
        for (pid_t pid : testsupport::processesMentioning(folder))
            kill(pid, SIGTERM);
        testsupport::waitUntil([&] { return testsupport::processesMentioning(folder).empty(); },
                               10s);
        for (pid_t pid : testsupport::processesMentioning(folder))
            kill(pid, SIGKILL);
    }
};

// How the terminal's user stops run.sh once frames flow.
enum class Stop {
    CtrlC,          // SIGINT to the job
    TermToScript,   // SIGTERM to run.sh alone
    ClosedTerminal, // SIGHUP to the job twice: the shell's and the kernel's
    CtrlCTwice,     // SIGINT to the job, again while the player waits for a stopped encoder
};

// A way of stopping run.sh and the exit code it then has.
struct Case {
    const char* what;
    Stop stop;
    int code;
};

// A copy of the run layout in `dir` and the TMPDIR of its run, started as a terminal job.
struct ScriptRun {
    const Case& c;
    testsupport::TempDir dir;
    fs::path root = dir.path() / "root";
    fs::path tmp = dir.path() / "tmp";
    std::string video = (root / "build" / "sample-production.mp4").string();
    LeftoverSweep sweep{dir.path().string()};
    std::unique_ptr<testsupport::ChildRun> script;

    explicit ScriptRun(const Case& c) : c(c) {
        fs::create_directories(root / "tools");
        fs::create_directories(root / "build");
        fs::create_directories(root / "demo");
        fs::create_directory(tmp);
        fs::copy_file(DEMO_SOURCE_DIR "/run.sh", root / "run.sh");
        for (const char* step : {"install-deps.sh", "build.sh"})
            testsupport::writeExecutable(dir, std::string("root/tools/") + step, "#!/bin/sh\n");
        fs::create_symlink(DEMO_BINARY_DIR "/demoplayer", root / "build" / "demoplayer");
        // Folders are shared; the few files are copied, since the player may write into its
        // working folder (imgui.ini).
        for (const auto& entry : fs::directory_iterator(testsupport::demoDir)) {
            const fs::path name = entry.path().filename();
            if (name == "script.json")
                continue;
            if (entry.is_directory())
                fs::create_directory_symlink(entry.path(), root / "demo" / name);
            else
                fs::copy_file(entry.path(), root / "demo" / name);
        }
        // Long enough to be stopped, small enough to render quickly; run.sh keeps the size.
        nlohmann::json scriptJson = testsupport::sampleScript();
        scriptJson["duration"] = 600;
        scriptJson["window"]["width"] = 320;
        scriptJson["window"]["height"] = 180;
        dir.write("root/demo/script.json", scriptJson.dump(2));
        script = std::make_unique<testsupport::ChildRun>(
            std::vector<std::string>{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                     (root / "run.sh").string()},
            root.string(), std::vector<std::string>{"TMPDIR=" + tmp.string()},
            dir.file("stdout.txt"), dir.file("stderr.txt"), true);
    }

    std::string output() const {
        return "stdout:\n" + slurp(dir.file("stdout.txt")) + "\nstderr:\n" +
               slurp(dir.file("stderr.txt"));
    }
    // Whether the encoder has taken frames, as its progress line ("frame= N …") says; the file
    // itself grows in large steps, minutes apart under the sanitizers.
    bool framesFlow() const {
        const std::string text = output();
        const std::size_t at = text.rfind("frame=");
        int frames = 0;
        return at != std::string::npos &&
               std::sscanf(text.c_str() + at, "frame= %d", &frames) == 1 && frames > 0;
    }
    // The encoder's process, found by its FIFO in TMPDIR; 0 when there is not one.
    pid_t encoder() const {
        std::vector<pid_t> found;
        for (const pid_t pid : testsupport::processesMentioning(tmp.string()))
            if (slurp("/proc/" + std::to_string(pid) + "/comm") == "ffmpeg\n")
                found.push_back(pid);
        return found.size() == 1 ? found[0] : 0;
    }
    // Waits until the player says that it waits for the encoder to finish the video, or ends;
    // whether it said so.
    bool waitsForTheEncoder() {
        const std::string line = "waiting for the encoder to finish";
        testsupport::waitUntil(
            [&] { return output().find(line) != std::string::npos || script->waitFor(0ms); }, 600s);
        return output().find(line) != std::string::npos;
    }
    // The temporary folders that run.sh or the player made and left in TMPDIR.
    std::vector<std::string> foldersLeft() const {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(tmp)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("run.sh", 0) == 0 || name.rfind("demoplayer-", 0) == 0)
                left.push_back(name);
        }
        return left;
    }
};

// The number of frames that decode from the video, -1 when it does not decode cleanly.
int decodedFrames(const testsupport::TempDir& dir, const std::string& video) {
    const std::string report = dir.file("probe.txt");
    const std::string command = "ffprobe -v error -count_frames -select_streams v:0 "
                                "-show_entries stream=nb_read_frames -of csv=p=0 '" +
                                video + "' > '" + report + "' 2>&1";
    if (std::system(command.c_str()) != 0)
        return -1;
    const std::string result = slurp(report);
    const bool number = result.size() > 1 && result.back() == '\n' &&
                        result.find_first_not_of("0123456789") == result.size() - 1;
    return number ? std::stoi(result) : -1;
}

// The frame counts in run.sh's report of a stopped export, "…: N of M frames (stopped at your
// request) in T s"; whether there is one.
bool stoppedReport(const std::string& out, int& frames, int& total) {
    const std::size_t end = out.find(" frames (stopped at your request) in ");
    const std::size_t from = end == std::string::npos ? end : out.rfind(": ", end);
    return from != std::string::npos &&
           std::sscanf(out.c_str() + from, ": %d of %d frames (", &frames, &total) == 2;
}

} // namespace

// Every way of stopping run.sh while it renders: a quit request finishes the video and run.sh
// says how many frames it holds, with exit code 0; a second Ctrl+C gives the export up, with
// exit code 1. The runs go side by side, each with an X server of its own.
TEST(RunScript, StoppedWithoutADisplayReportsTheVideoAndLeavesNothingBehind) {
    const Case cases[] = {{"Ctrl+C", Stop::CtrlC, 0},
                          {"SIGTERM to run.sh", Stop::TermToScript, 0},
                          {"closed terminal", Stop::ClosedTerminal, 0},
                          {"Ctrl+C twice", Stop::CtrlCTwice, 1}};
    std::vector<std::unique_ptr<ScriptRun>> runs;
    for (const Case& c : cases)
        runs.push_back(std::make_unique<ScriptRun>(c));

    // Each run is stopped, and then checked, on its own: a failed step ends that run's part only.
    auto stop = [](ScriptRun* run) {
        testsupport::ChildRun& script = *run->script;
        const pid_t job = -script.id();
        // A bound far above any load: the sanitised player loads its parts for minutes.
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return run->framesFlow() || script.waitFor(0ms); }, 600s))
            << "no frames after 600 s\n"
            << run->output();
        ASSERT_TRUE(script.running()) << run->output();
        switch (run->c.stop) {
        case Stop::CtrlC:
            kill(job, SIGINT);
            break;
        case Stop::TermToScript:
            kill(script.id(), SIGTERM);
            break;
        case Stop::ClosedTerminal: {
            // The second SIGHUP comes while the player still finishes the video, held up by a
            // stopped encoder; taken for a second request, it would give the export up at once.
            const pid_t encoder = run->encoder();
            ASSERT_GT(encoder, 0) << run->output();
            kill(encoder, SIGSTOP);
            kill(job, SIGHUP);
            ASSERT_TRUE(run->waitsForTheEncoder()) << run->output();
            kill(job, SIGHUP);
            std::this_thread::sleep_for(2s);
            kill(encoder, SIGCONT);
            break;
        }
        case Stop::CtrlCTwice: {
            // A stopped encoder keeps the player waiting to finish the video.
            const pid_t encoder = run->encoder();
            ASSERT_GT(encoder, 0) << run->output();
            kill(encoder, SIGSTOP);
            kill(job, SIGINT);
            ASSERT_TRUE(run->waitsForTheEncoder()) << run->output();
            kill(job, SIGINT);
            break;
        }
        }
    };
    for (auto& run : runs) {
        SCOPED_TRACE(run->c.what);
        stop(run.get());
    }

    auto check = [](ScriptRun* run) {
        ASSERT_TRUE(run->script->waitFor(600s)) << "still running 600 s after the stop\n"
                                                << run->output();
        const std::string out = slurp(run->dir.file("stdout.txt"));
        const std::string err = slurp(run->dir.file("stderr.txt"));
        EXPECT_EQ(run->script->exitCode(), run->c.code) << "(-1: ended by a signal)\n"
                                                        << run->output();
        EXPECT_EQ(testsupport::processesMentioning(run->dir.path().string()), std::vector<pid_t>{})
            << "left running\n"
            << run->output();
        EXPECT_EQ(run->foldersLeft(), std::vector<std::string>{}) << "left in TMPDIR";
        if (run->c.code == 0) {
            int frames = 0, total = 0;
            ASSERT_TRUE(stoppedReport(out, frames, total)) << run->output();
            EXPECT_EQ(total, 18000) << run->output();
            EXPECT_GT(frames, 0);
            EXPECT_EQ(decodedFrames(run->dir, run->video), frames)
                << slurp(run->dir.file("probe.txt"));
        } else {
            EXPECT_NE(err.find("export FAILED"), std::string::npos) << run->output();
            EXPECT_NE(err.find("given up at your request"), std::string::npos) << run->output();
        }
    };
    for (auto& run : runs) {
        SCOPED_TRACE(run->c.what);
        check(run.get());
    }
}
