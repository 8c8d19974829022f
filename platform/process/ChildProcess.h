#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// A program started from an argument vector (never through a shell), with standard input from
// /dev/null and standard output and error shared with this process, leading a process group of
// its own that also holds what it starts. The child is always reaped: the destructor ends its
// group when anything of it is left. What the child starts is its own: processes that leave the
// group, or outlive the child, go to the system's reaper, never to this process.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts args[0] with the arguments args; a name without '/' is looked up in PATH.
    // False (with errno set) when the program cannot be started.
    bool start(const std::vector<std::string>& args);
    bool isRunning() const { return pid > 0; }

    // True (and reaped) when the child has ended; never waits.
    bool poll();
    // Waits without limit for the child to end; its exit status as waitpid gives it, or -1.
    int wait();
    // The exit status of the child that ended last, as waitpid gives it; -1 before, or when it
    // could not be had.
    int exitStatus() const { return status; }

    // Processor time (clock ticks) that the group's processes have used so far; it stands still
    // while none of them runs. 0 once the group has been ended.
    long long groupCpuTicks() const;
    // Ends the child's whole process group, also when the child itself has already ended: asks
    // every member to end (SIGTERM), kills those still there after grace (SIGKILL), and returns
    // once no member is left running. The child is reaped either way.
    void terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

private:
    // Reaps the child once it has ended; true when no member of the group is left running.
    // Zombies do not count: those that are not the child wait for a reaper of their own.
    bool groupGone();
    // Waits up to limit for the group to empty; whether it did.
    bool waitGroupGone(std::chrono::milliseconds limit);

    pid_t pid = -1;
    // The child's process group: its process id, kept after the child is reaped while other
    // members may be left.
    pid_t group = -1;
    int status = -1;
};

} // namespace platform
