// A program ended at once from a signal handler leaves nothing of an export behind: the process
// group of the child it started is killed, every member of it (also one that ignores SIGTERM),
// and the FIFO is removed with its folder. What was ended and removed before is dropped from the
// cleanup, which therefore never fills up.
#include "platform/process/ChildProcess.h"
#include "platform/process/EmergencyCleanup.h"
#include "platform/process/Fifo.h"

#include "tests/support/Processes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpDirOverride.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

void endAtOnce(int) {
    platform::EmergencyCleanup::run();
    _exit(3);
}

// In a child process, so that what it keeps and ends is its own: runs `endedBefore` exports
// (a FIFO and an encoder, both ended), then starts `encoder` on a new FIFO, writes the FIFO's
// path into `report` once the encoder has written its process id to `pidFile`, and ends itself
// at once from a signal handler. Its exit codes: 3 when the handler ended it, others on failure.
[[noreturn]] void exportAndEndAtOnce(int endedBefore, const std::string& encoder,
                                     const std::string& pidFile, int report) {
    for (int i = 0; i < endedBefore; ++i) {
        platform::Fifo fifo;
        platform::ChildProcess child;
        if (!fifo.create("us_video") || !child.start({"true"}))
            _exit(4);
        child.terminate();
        fifo.remove();
    }
    platform::Fifo fifo;
    platform::ChildProcess child;
    if (!fifo.create("us_video") || !child.start({encoder, pidFile}))
        _exit(5);
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!std::filesystem::exists(pidFile)) {
        if (std::chrono::steady_clock::now() >= until)
            _exit(6);
        std::this_thread::sleep_for(10ms);
    }
    const std::string path = fifo.path();
    if (write(report, path.data(), path.size()) != static_cast<ssize_t>(path.size()))
        _exit(7);
    close(report);
    signal(SIGUSR1, endAtOnce);
    raise(SIGUSR1);
    _exit(8);
}

} // namespace

TEST(EmergencyCleanup, EndingAtOnceKillsTheEncodersGroupAndRemovesTheFifo) {
    struct Case {
        const char* what;
        int endedBefore;
    };
    const Case cases[] = {
        {"the first export", 0},
        {"after forty exports that ended", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::filesystem::path tmp = dir.path() / "tmp";
        std::filesystem::create_directory(tmp);
        testsupport::TmpDirOverride tmpDir(tmp.string());
        // Leads its group, with a helper that ignores SIGTERM as an encoder finishing would.
        const std::string encoder =
            testsupport::writeExecutable(dir, "encoder.sh",
                                         "#!/bin/sh\n"
                                         "(trap '' TERM; exec sleep 1000) &\n"
                                         "echo $$ > \"$1.part\" && mv \"$1.part\" \"$1\"\n"
                                         "exec sleep 1000\n");
        const std::string pidFile = encoder + ".pid";

        int report[2];
        // Close-on-exec: the encoder must not hold the report open.
        ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            exportAndEndAtOnce(c.endedBefore, encoder, pidFile, report[1]);
        }
        close(report[1]);
        std::string fifo;
        char buffer[256];
        for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
            fifo.append(buffer, static_cast<std::size_t>(n));
        close(report[0]);
        int status = 0;
        if (!testsupport::waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 120s,
                                    10ms)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3)
            << "the child did not end in the handler: status " << status;

        const pid_t group = testsupport::pidInFile(pidFile);
        ASSERT_GT(group, 0);
        // SIGKILL is sent, not waited for: the members go a moment later.
        const bool left = !testsupport::waitUntil(
            [&] { return !testsupport::processGroupRunning(group); }, 30s, 10ms);
        EXPECT_FALSE(left) << "a member of the encoder's group was left running";
        if (left)
            kill(-group, SIGKILL);
        ASSERT_FALSE(fifo.empty());
        EXPECT_FALSE(std::filesystem::exists(fifo)) << "the FIFO was left: " << fifo;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(fifo).parent_path()))
            << "the FIFO folder was left behind";
    }
}
