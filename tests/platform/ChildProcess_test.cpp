// Ending a child ends its whole process group: what it started is ended too, also a process
// that ignores SIGTERM and also when the child itself had already ended, and the child is reaped.
// Only the child's own group is ever signalled, also once the child has ended. What leaves the
// group is not this process's to reap, and the group's processor time is seen.
#include "platform/process/ChildProcess.h"

#include "tests/support/Processes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

using testsupport::pidInFile;

// Waits up to a minute for `done`; whether it came.
bool waitFor(const std::function<bool()>& done) {
    return testsupport::waitUntil(done, 60s, 10ms);
}

// Whether this process has a child, running or a zombie; none is reaped by looking.
bool hasChild() {
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// Set in the environment of the run that the reuse test starts in a pid namespace of its own.
constexpr const char* reuseRunVariable = "CHILDPROCESS_REUSE_RUN";

// The reuse test's run, as the first process of a fresh pid namespace with its own /proc, where
// this process may choose the next process id: a child ends, a new process group is made to get
// the ended child's process id where that is free, and the child is terminated. 0 when the new
// group was left alone, 1 when it was signalled, 2 when the namespace did not let the next
// process id be chosen.
int reuseRun() {
    testsupport::TempDir dir;
    const std::string pidFile = dir.file("child.pid");
    platform::ChildProcess child;
    if (!child.start(
            {"/bin/sh", "-c", "echo $$ > \"$0.part\" && mv \"$0.part\" \"$0\"", pidFile}) ||
        !waitFor([&] { return child.poll(); })) {
        std::fprintf(stderr, "the child did not run\n");
        return 2;
    }
    const pid_t ended = pidInFile(pidFile);
    // The namespace gives out the number after the one written here next, when it is free.
    std::ofstream next("/proc/sys/kernel/ns_last_pid");
    next << ended - 1;
    next.close();
    if (ended <= 1 || !next) {
        std::fprintf(stderr, "the next process id cannot be chosen here "
                             "(/proc/sys/kernel/ns_last_pid cannot be written)\n");
        return 2;
    }
    // A process group of its own, led by the process made next.
    platform::ChildProcess other;
    if (!other.start({"sleep", "30"})) {
        std::fprintf(stderr, "sleep did not start\n");
        return 2;
    }
    pid_t otherPid = 0;
    for (const testsupport::ProcessEntry& e : testsupport::processes())
        if (e.parent == getpid() && e.state != 'Z')
            otherPid = e.pid;
    std::fprintf(stderr, "the ended child was %d, the new group is %d\n", int(ended),
                 int(otherPid));
    child.terminate(std::chrono::milliseconds(300));
    return other.poll() ? 1 : 0;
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
        while (pidInFile(helperPid) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        ASSERT_NE(pidInFile(helperPid), 0) << "the helper never started";
        group = getpgid(pidInFile(helperPid));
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
    const pid_t helper = pidInFile(helperPid);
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

// Once the child has ended and been reaped, its process id, the group's, may go to another
// process. Here the next process id is chosen, in a pid namespace of its own, so that a new
// process group would get it at once: terminating the ended child must leave that group alone.
TEST(ChildProcess, TerminateSignalsNoGroupThatTookTheEndedChildsNumber) {
    // The run ends here, whatever the test's harness would do next.
    if (std::getenv(reuseRunVariable))
        _exit(reuseRun());
    if (std::system("unshare -Urpf --mount-proc true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no pid namespace of its own can be made here "
                        "(unshare -Urpf --mount-proc failed)";
    testsupport::TempDir dir;
    const std::string output = dir.file("output.txt");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command =
        std::string(reuseRunVariable) + "=1 unshare -Urpf --mount-proc '" + self +
        "' --gtest_filter=ChildProcess.TerminateSignalsNoGroupThatTookTheEndedChildsNumber >'" +
        output + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string said = testsupport::slurp(output);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    const int code = WEXITSTATUS(status);
    if (code == 2)
        GTEST_SKIP() << said;
    EXPECT_EQ(code, 0) << (code == 1 ? "terminate signalled a process group that had taken the "
                                       "ended child's number\n"
                                     : "the run in the namespace failed\n")
                       << said;
}

// When terminate returns the child is reaped, also one with threads: such a process is seen a
// zombie in /proc as soon as its leader has gone, but can be waited for only once its last
// thread has gone too.
TEST(ChildProcess, TerminateReapsTheChild) {
    struct Case {
        const char* what;
        // The program and its arguments, to which the file that it writes its process id to is
        // added.
        std::vector<std::string> args;
        bool leaderEnds; // whether it ends its main thread by itself
    };
    const std::string writesPid = "echo $$ > \"$0.part\" && mv \"$0.part\" \"$0\"\n";
    const Case cases[] = {
        {"a single thread", {"/bin/sh", "-c", writesPid + "exec sleep 1000"}, false},
        {"a single thread ignoring SIGTERM",
         {"/bin/sh", "-c", "trap '' TERM\n" + writesPid + "exec sleep 1000"},
         false},
        {"busy threads", {THREADED_CHILD, "4"}, false},
        {"busy threads whose leader has ended", {THREADED_CHILD, "4", "main-exits"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string pidFile = dir.file("child.pid");
        std::vector<std::string> args = c.args;
        args.push_back(pidFile);
        platform::ChildProcess child;
        ASSERT_TRUE(child.start(args));
        ASSERT_TRUE(waitFor([&] { return pidInFile(pidFile) != 0; })) << "the child never started";
        const pid_t pid = pidInFile(pidFile);
        if (c.leaderEnds) {
            ASSERT_TRUE(waitFor([&] {
                for (const testsupport::ProcessEntry& e : testsupport::processes())
                    if (e.pid == pid)
                        return e.state == 'Z';
                return false;
            })) << "the leader did not end";
        }

        const auto start = std::chrono::steady_clock::now();
        child.terminate(std::chrono::milliseconds(300));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(testsupport::zombieChildren(getpid()), std::vector<pid_t>{})
            << "the child was left unreaped";
        const bool left = hasChild();
        EXPECT_FALSE(left) << "a child of this process was left";
        if (left) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}
