#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// A program started from an argument vector (never through a shell), with standard input from
// /dev/null and standard output and error shared with this process. The child is always reaped:
// the destructor ends one that is still running.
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
    // Asks the child and the processes it started in its group to end (SIGTERM), waits up to
    // grace for the child, then kills the group (SIGKILL); the child is reaped either way.
    void terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

private:
    // Sends the signal to the child's process group, or to the child alone without one.
    void signalGroup(int signal);

    pid_t pid = -1;
    int status = -1;
};

} // namespace platform
