#include "platform/process/ChildProcess.h"

#include "platform/process/EmergencyCleanup.h"
#include "platform/process/ProcessGroup.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// RAII for the spawn attribute and file-action records.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// How long killed members may take to go. They end at once; the bound only keeps a process that
// the system holds up (in an uninterruptible wait) from holding this one too.
constexpr auto killedGroupBound = std::chrono::seconds(5);
// How often a wait for what the child started looks at /proc, which means reading every
// process's entry; the child itself is waited for on its pidfd.
constexpr auto memberPollInterval = std::chrono::milliseconds(50);
// How often a wait for the child looks at it when the system gave no pidfd.
constexpr auto exitPollInterval = std::chrono::milliseconds(10);

// How a child ended, from what waitid says of it.
ChildProcess::Exit exitOf(const siginfo_t& info) {
    ChildProcess::Exit exit;
    if (info.si_code == CLD_EXITED) {
        exit.code = info.si_status;
    } else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
        exit.signal = info.si_status;
    }
    return exit;
}

} // namespace

ChildProcess::~ChildProcess() {
    terminate();
}

bool ChildProcess::start(const std::vector<std::string>& args) {
    if (group > 0 || args.empty()) {
        errno = group > 0 ? EBUSY : EINVAL;
        return false;
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    // The child starts with an empty signal mask and default SIGPIPE handling, whatever this
    // process has blocked or ignored: an encoder must die normally when its output goes away.
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&setup.attr, &empty);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    // A process group of its own: Ctrl+C at the terminal reaches this process only, which then
    // ends the child's input so that it finishes its work instead of being cut short.
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);

    pid_t child = -1;
    // glibc reports a failed exec here (ENOENT, EACCES, ...) rather than in a child status.
    const int err =
        posix_spawnp(&child, argv[0], &setup.actions, &setup.attr, argv.data(), environ);
    if (err != 0) {
        errno = err;
        return false;
    }
    group = child;
    // Opened while the child cannot have been reaped, so it is this child's. Without one (an
    // old kernel, no descriptor left) waits look at the child every few milliseconds instead.
    // (Through syscall: glibc 2.36's header declares pidfd_open without C linkage.)
    pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    ended = false;
    status = {};
    // Should the program be ended at once, the group goes with it.
    EmergencyCleanup::addGroup(group);
    return true;
}

bool ChildProcess::poll() {
    if (group <= 0 || ended) {
        return true;
    }
    // WNOWAIT: the ended child is only looked at; reap takes it.
    siginfo_t info{};
    if (waitid(P_PID, group, &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        // Reaped by someone else: its id may be another's already, so the group is let go.
        ended = true;
        reap();
        return true;
    }
    if (info.si_pid != group) {
        return false;
    }
    ended = true;
    status = exitOf(info);
    return true;
}

bool ChildProcess::waitForExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!poll()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        if (pidfd >= 0) {
            // Readable once the child has ended, its last thread included, and can be reaped.
            pollfd entry{pidfd, POLLIN, 0};
            ::poll(&entry, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(
                std::min<std::chrono::milliseconds>(left, exitPollInterval));
        }
    }
    return true;
}

long long ChildProcess::groupCpuTicks() const {
    return group > 0 ? viewProcessGroup(group).cpuTicks : 0;
}

// What the child started may outlive it and hold its input open, or ignore SIGTERM: the whole
// group is ended, and waited for. The group's id cannot have been reused meanwhile: the child,
// which led the group, is reaped only at the end (see reap).
void ChildProcess::terminate(std::chrono::milliseconds grace) {
    if (group <= 0) {
        return;
    }
    if (!groupGone()) {
        signalGroup(SIGTERM);
        // A stopped member would take SIGTERM only once it runs again.
        signalGroup(SIGCONT);
        if (!waitGroupGone(grace)) {
            signalGroup(SIGKILL);
            waitGroupGone(killedGroupBound);
        }
    }
    reap();
}

bool ChildProcess::groupGone() {
    return poll() && (group <= 0 || viewProcessGroup(group).running == 0);
}

bool ChildProcess::waitGroupGone(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The child is waited for on itself, which also covers its threads: a process whose leader
    // has gone is shown a zombie before its last threads have. /proc is read only for the members
    // the child started, once it has ended.
    if (!waitForExit(limit)) {
        return false;
    }
    while (!groupGone()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(memberPollInterval);
    }
    return true;
}

void ChildProcess::signalGroup(int signal) {
    if (group > 0) {
        kill(-group, signal);
    }
}

// The one place where the child is reaped. Until here it is only looked at (WNOWAIT), so that an
// ended child stays a zombie that holds its process id, which is also the group's: while
// `group > 0` no other process or group can be given that id, and a signal to -group reaches
// nothing but this child's group. A child that the system holds up past every bound cannot be
// reaped yet and is let go unreaped.
void ChildProcess::reap() {
    // Dropped while the id is still held: a handler that ends the program never signals it after.
    EmergencyCleanup::removeGroup(group);
    siginfo_t info{};
    if (waitid(P_PID, group, &info, WEXITED | WNOHANG) == 0 && info.si_pid == group) {
        ended = true;
        status = exitOf(info);
    }
    if (pidfd >= 0) {
        ::close(pidfd);
    }
    pidfd = -1;
    group = -1;
}

} // namespace platform
