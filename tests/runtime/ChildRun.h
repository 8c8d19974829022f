#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport {

// In a child before exec: the quit signals, SIGPIPE and SIGCHLD at their defaults and none
// blocked, as a terminal starts a command.
inline void resetSignals() {
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD})
        signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// A child process started from an argument vector in a folder, with extra environment entries
// ("NAME=value") and its output in two files, optionally leading a process group of its own.
// Ended and reaped if still running at the end.
class ChildRun {
public:
    ChildRun(const std::vector<std::string>& args, const std::string& folder,
             const std::vector<std::string>& extraEnvironment, const std::string& outFile,
             const std::string& errFile, bool ownProcessGroup = false) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The extra entries replace inherited ones of the same name.
        std::vector<char*> envp;
        for (const std::string& e : extraEnvironment)
            envp.push_back(const_cast<char*>(e.c_str()));
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const std::string& extra : extraEnvironment)
                replaced = replaced || entry.substr(0, entry.find('=') + 1) ==
                                           extra.substr(0, extra.find('=') + 1);
            if (!replaced)
                envp.push_back(*e);
        }
        envp.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            // The child sees the signals as a terminal's job does, whatever the test runner was
            // started with (a background job ignores SIGINT, some launchers SIGPIPE).
            resetSignals();
            // Leading a group of its own, it can be signalled as a terminal signals a job.
            if (ownProcessGroup)
                setpgid(0, 0);
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int in = open("/dev/null", O_RDONLY);
            if (out < 0 || err < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
                dup2(err, 2) < 0 || chdir(folder.c_str()) != 0)
                _exit(127);
            execvpe(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    // Asked to end with SIGTERM first, so that it can clean up (an X server its sockets).
    ~ChildRun() {
        if (!running())
            return;
        kill(pid, SIGTERM);
        if (!waitFor(std::chrono::seconds(5))) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    pid_t id() const { return pid; }
    bool running() const { return pid > 0 && !reaped; }

    // Waits up to `limit` for the child to end; whether it did.
    bool waitFor(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (running()) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                break;
            }
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return pid > 0;
    }
    // The exit code of a child that ended by itself, -1 otherwise (killed, still running).
    int exitCode() const { return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

private:
    pid_t pid = -1;
    int status = 0;
    bool reaped = false;
};

} // namespace testsupport
