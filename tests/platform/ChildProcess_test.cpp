// Ending a child ends its whole process group: what it started is ended too, also a process
// that ignores SIGTERM and also when the child itself had already ended. What leaves the group
// is not this process's to reap, and the group's processor time is seen.
#include "platform/process/ChildProcess.h"

#include "tests/support/Processes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <vector>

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

// What the child starts is its own: a helper that leaves the group and outlives the child goes
// to the system's reaper, and this process is left with no zombie child.
TEST(ChildProcess, AHelperThatOutlivesTheChildLeavesThisProcessNoZombie) {
    testsupport::TempDir dir;
    const std::string helperPid = dir.file("helper.pid");
    // setsid: the helper leads a session and group of its own, out of reach of terminate.
    const std::string script =
        testsupport::writeExecutable(dir, "child.sh",
                                     "#!/bin/sh\n"
                                     "setsid sleep 1 &\n"
                                     "echo $! > \"$1.part\" && mv \"$1.part\" \"$1\"\n");
    {
        platform::ChildProcess child;
        ASSERT_TRUE(child.start({script, helperPid}));
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (!child.poll() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(child.isRunning()) << "the child did not end";
        child.terminate(300ms);
    }
    const pid_t helper = readPid(helperPid);
    ASSERT_NE(helper, 0) << "the helper never started";
    // Ended, and either reaped or a zombie waiting for its reaper.
    const auto until = std::chrono::steady_clock::now() + 60s;
    auto helperEnded = [&] {
        for (const testsupport::ProcessEntry& e : testsupport::processes())
            if (e.pid == helper)
                return e.state == 'Z';
        return true;
    };
    while (!helperEnded() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(helperEnded()) << "the helper did not end";
    EXPECT_EQ(testsupport::zombieChildren(getpid()), std::vector<pid_t>{})
        << "the helper came back to this process, which leaves it a zombie";
    int subreaper = -1;
    prctl(PR_GET_CHILD_SUBREAPER, &subreaper, 0, 0, 0);
    EXPECT_EQ(subreaper, 0) << "this process was made a reaper of orphans";
}

// The group's processor time moves while a member runs on a CPU and stands still while the
// group is stopped; a stopped group still ends on terminate.
TEST(ChildProcess, GroupProcessorTimeMovesOnlyWhileAMemberRuns) {
    testsupport::TempDir dir;
    const std::string script = testsupport::writeExecutable(dir, "spin.sh",
                                                            "#!/bin/sh\n"
                                                            "while :; do :; done\n");
    platform::ChildProcess child;
    ASSERT_TRUE(child.start({script}));
    const long long first = child.groupCpuTicks();
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (child.groupCpuTicks() == first && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(50ms);
    EXPECT_GT(child.groupCpuTicks(), first) << "a spinning child used no processor time";

    // The child leads the group: its process id is the group's.
    pid_t group = 0;
    for (const testsupport::ProcessEntry& e : testsupport::processes())
        if (e.parent == getpid() && e.state != 'Z')
            group = e.group;
    ASSERT_GT(group, 0);
    ASSERT_EQ(kill(-group, SIGSTOP), 0);
    // Stopped once /proc says so.
    auto stopped = [&] {
        for (const testsupport::ProcessEntry& e : testsupport::processes())
            if (e.group == group && e.state != 'T')
                return false;
        return true;
    };
    while (!stopped() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(stopped());
    const long long atStop = child.groupCpuTicks();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(child.groupCpuTicks(), atStop) << "a stopped group used processor time";

    const auto start = std::chrono::steady_clock::now();
    child.terminate(300ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_FALSE(child.isRunning());
    EXPECT_FALSE(testsupport::processGroupRunning(group));
    EXPECT_EQ(child.groupCpuTicks(), 0);
}
