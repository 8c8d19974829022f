#include "platform/process/ChildProcess.h"

#include "platform/process/EmergencyCleanup.h"
#include "platform/process/ProcessGroup.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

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
// How often a wait for the group looks at /proc, which means reading every process's entry.
constexpr auto groupPollInterval = std::chrono::milliseconds(10);

} // namespace

ChildProcess::~ChildProcess() {
    terminate();
}

bool ChildProcess::start(const std::vector<std::string>& args) {
    if (pid > 0 || args.empty()) {
        errno = pid > 0 ? EBUSY : EINVAL;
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
    pid = child;
    group = child;
    status = -1;
    // Should the program be ended at once, the group goes with it.
    EmergencyCleanup::addGroup(group);
    return true;
}

bool ChildProcess::poll() {
    if (pid <= 0) {
        return true;
    }
    int st = 0;
    const pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) {
        // Reaped, the id is free for reuse: the group must not be killed by it any more.
        EmergencyCleanup::removeGroup(pid);
        status = r == pid ? st : -1;
        pid = -1;
        return true;
    }
    return false;
}

int ChildProcess::wait() {
    if (pid <= 0) {
        return status;
    }
    int st = 0;
    pid_t r;
    do {
        r = waitpid(pid, &st, 0);
    } while (r < 0 && errno == EINTR);
    EmergencyCleanup::removeGroup(pid);
    status = r == pid ? st : -1;
    pid = -1;
    return status;
}

long long ChildProcess::groupCpuTicks() const {
    return group > 0 ? viewProcessGroup(group).cpuTicks : 0;
}

// What the child started may outlive it and hold its input open, or ignore SIGTERM: the whole
// group is ended, and waited for. The group's id cannot have been reused while a member, a
// zombie or the unreaped child among them, is left.
void ChildProcess::terminate(std::chrono::milliseconds grace) {
    if (group <= 0) {
        return;
    }
    if (!groupGone()) {
        kill(-group, SIGTERM);
        // A stopped member would take SIGTERM only once it runs again.
        kill(-group, SIGCONT);
        if (!waitGroupGone(grace)) {
            kill(-group, SIGKILL);
            waitGroupGone(killedGroupBound);
        }
    }
    // Left unreaped only when the system holds it up past the bound.
    poll();
    group = -1;
}

bool ChildProcess::groupGone() {
    poll();
    return viewProcessGroup(group).running == 0;
}

bool ChildProcess::waitGroupGone(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!groupGone()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(groupPollInterval);
    }
    return true;
}

} // namespace platform
