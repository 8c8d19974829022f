#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// A program started from an argument vector (never through a shell), with standard input from
// /dev/null and standard output and error shared with this process, leading a process group of
// its own that also holds what it starts. The child is reaped only by terminate (and so by the
// destructor), which first ends its group when anything of it is left: until then an ended
// child stays a zombie, which keeps its process id, the group's, from going to any other
// process. What the child starts is its own: processes that leave the group, or outlive the
// child, go to the system's reaper, never to this process.
class ChildProcess {
public:
    // How a child ended.
    struct Exit {
        int code = -1;  // its exit code when it exited by itself, else -1
        int signal = 0; // the signal that ended it, else 0
    };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts args[0] with the arguments args; a name without '/' is looked up in PATH.
    // False (with errno set) when the program cannot be started, or a child is still here.
    bool start(const std::vector<std::string>& args);
    // Started, and not seen to end yet.
    bool isRunning() const { return group > 0 && !ended; }

    // True when the child has ended (or none was started); never waits.
    bool poll();
    // Waits up to `limit` for the child to end, on the child itself; whether it has.
    bool waitForExit(std::chrono::milliseconds limit);
    // How the child that ended last ended; neither a code nor a signal before, or when it could
    // not be had.
    Exit exitStatus() const { return status; }

    // Processor time (clock ticks) that the group's processes have used so far; it stands still
    // while none of them runs. 0 once the group has been ended.
    long long groupCpuTicks() const;
    // Ends the child's whole process group, also when the child itself has already ended: asks
    // every member to end (SIGTERM), kills those still there after grace (SIGKILL), and returns
    // once no member is left running, with the child reaped. Killed members get a few seconds
    // to go: one that the system holds up longer is not waited for.
    void terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

private:
    // Whether nothing of the group is left running: the child has ended and no other member
    // runs. Zombies do not count: those that are not the child wait for a reaper of their own.
    bool groupGone();
    // Waits up to limit for the group to empty; whether it did.
    bool waitGroupGone(std::chrono::milliseconds limit);
    // Sends a signal to every member of the group.
    void signalGroup(int signal);
    // Reaps the child and lets it and its group go: see the source.
    void reap();

    // The child's process id, which is also its group's: set from start until reap.
    pid_t group = -1;
    // A descriptor of the child that becomes readable when it has ended and can be reaped;
    // -1 when the system gave none.
    int pidfd = -1;
    // The child has ended, and status says how.
    bool ended = false;
    Exit status;
};

} // namespace platform
