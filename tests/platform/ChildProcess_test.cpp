// Ending a child ends its whole process group: what it started is ended too, also a process
// that ignores SIGTERM and also when the child itself had already ended.
#include "platform/process/ChildProcess.h"

#include "tests/runtime/PlayerFiles.h"
#include "tests/runtime/StalledEncoder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The process id a script wrote into `path` once it is there; 0 before.
pid_t readPid(const std::string& path) {
    std::ifstream in(path);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

} // namespace

TEST(ChildProcess, TerminateEndsEveryMemberOfTheGroup) {
    struct Case {
        const char* what;
        // What the child does once it has started a helper that ignores SIGTERM.
        const char* then;
        bool childEndsFirst;
    };
    const Case cases[] = {
        {"child still running", "exec sleep 1000\n", false},
        {"child already ended", "exit 0\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string helperPid = dir.file("helper.pid");
        const std::string script = testsupport::writeExecutable(
            dir, "child.sh",
            std::string("#!/bin/sh\n"
                        "(trap '' TERM; exec sleep 1000) &\n"
                        "echo $! > \"$1.part\" && mv \"$1.part\" \"$1\"\n") +
                c.then);

        platform::ChildProcess child;
        ASSERT_TRUE(child.start({script, helperPid}));
        // The group's id is the child's process id.
        pid_t group = 0;
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (readPid(helperPid) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        ASSERT_NE(readPid(helperPid), 0) << "the helper never started";
        group = getpgid(readPid(helperPid));
        ASSERT_GT(group, 0);
        if (c.childEndsFirst) {
            while (!child.poll() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(10ms);
            ASSERT_FALSE(child.isRunning()) << "the child did not end";
        }
        ASSERT_TRUE(testsupport::processGroupRunning(group));

        const auto start = std::chrono::steady_clock::now();
        child.terminate(300ms);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
        EXPECT_FALSE(child.isRunning());
        const bool left = testsupport::processGroupRunning(group);
        EXPECT_FALSE(left) << "a member of the group was left running";
        if (left)
            kill(-group, SIGKILL);
    }
}
