// The end at once of the third quit request: one line that names the video, unless the run has
// already said how it ends (its exit code then stands, and no line is added), and never held up
// by a standard error that takes nothing.
#include "runtime/ImmediateQuit.h"

#include "tests/support/FullPipe.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>

namespace {

using namespace std::chrono_literals;

// How a child that ended at once ended: its exit code (-1 when it did not exit within the
// bound, or not by itself) and what it wrote on standard error.
struct Ending {
    int code = -1;
    std::string err;
};

// Runs `before` and then ImmediateQuit::now() in a child whose standard error is `errFd` (a file
// in `dir` when -1); the child is killed if it has not ended within `limit`.
Ending endInChild(const testsupport::TempDir& dir, const std::function<void()>& before,
                  int errFd = -1, std::chrono::milliseconds limit = 60s) {
    const std::string errFile = dir.file("stderr.txt");
    const pid_t child = fork();
    if (child == 0) {
        const int err =
            errFd >= 0 ? errFd : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || dup2(err, STDERR_FILENO) < 0)
            _exit(99);
        before();
        ImmediateQuit::now();
    }
    Ending ending;
    int status = 0;
    const bool ended = testsupport::waitUntil(
        [&] { return waitpid(child, &status, WNOHANG) == child; }, limit, 10ms);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return ending;
    }
    if (WIFEXITED(status))
        ending.code = WEXITSTATUS(status);
    if (errFd < 0)
        ending.err = testsupport::slurp(errFile);
    return ending;
}

} // namespace

// Once the run has said how it ends (a line that the export was given up, or a video that is
// complete) a later end at once keeps that exit code and adds no line; a new export opens the
// end again.
TEST(ImmediateQuit, AnEndAlreadyToldStands) {
    const std::string incomplete = "error: the video \"out.mkv\" is incomplete: the player was "
                                   "ended at the third quit request\n";
    struct Case {
        const char* what;
        std::function<void()> before;
        int code;
        std::string err;
    };
    const Case cases[] = {
        {"nothing told", [] { ImmediateQuit::setVideo("out.mkv"); }, 1, incomplete},
        {"nothing exported", [] {}, 1, "error: the player was ended at the third quit request\n"},
        {"the video complete",
         [] {
             ImmediateQuit::setVideo("out.mkv");
             ImmediateQuit::settle(0);
         },
         0, ""},
        {"the export given up, told",
         [] {
             ImmediateQuit::setVideo("out.mkv");
             ImmediateQuit::settle(1);
         },
         1, ""},
        {"the first end told counts",
         [] {
             ImmediateQuit::settle(1);
             ImmediateQuit::settle(0);
         },
         1, ""},
        {"a new export after a complete one",
         [] {
             ImmediateQuit::setVideo("earlier.mkv");
             ImmediateQuit::settle(0);
             ImmediateQuit::setVideo("");
             ImmediateQuit::setVideo("out.mkv");
         },
         1, incomplete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const Ending ending = endInChild(dir, c.before);
        EXPECT_EQ(ending.code, c.code);
        EXPECT_EQ(ending.err, c.err);
    }
}

// A full pipe that nobody reads (a pager left open) would hold the line's write for good: the
// end comes all the same, with exit code 1.
TEST(ImmediateQuit, StandardErrorThatTakesNothingNeverHoldsTheEnd) {
    testsupport::TempDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_TRUE(testsupport::fillPipe(fds[1]));
    const Ending ending = endInChild(
        dir, [] { ImmediateQuit::setVideo("out.mkv"); }, fds[1], 60s);
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(ending.code, 1) << "the end waited for standard error";
}
