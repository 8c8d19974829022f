#include "platform/process/ProcessGroup.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The fields of /proc/<pid>/stat that matter here.
struct Stat {
    char state = 0;
    pid_t group = 0;
    long long cpuTicks = 0;
};

// False when the process has gone meanwhile or its entry cannot be read.
bool readStat(const char* pid, Stat& stat) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char text[1024];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) {
        return false;
    }
    text[n] = '\0';
    // "pid (command) state ppid pgrp ...": the command may hold spaces and parentheses.
    const char* at = std::strrchr(text, ')');
    if (!at) {
        return false;
    }
    // Fields from the state on: state ppid pgrp session tty tpgid flags minflt cminflt majflt
    // cmajflt utime stime cutime cstime.
    char state = 0;
    long long ppid = 0, pgrp = 0, skip = 0, utime = 0, stime = 0, cutime = 0, cstime = 0;
    const int got = std::sscanf(
        at + 1, " %c %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld", &state,
        &ppid, &pgrp, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &utime, &stime,
        &cutime, &cstime);
    if (got != 15) {
        return false;
    }
    stat.state = state;
    stat.group = static_cast<pid_t>(pgrp);
    stat.cpuTicks = utime + stime + cutime + cstime;
    return true;
}

} // namespace

ProcessGroupView viewProcessGroup(pid_t group) {
    ProcessGroupView view;
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        // Without /proc a signal can still tell whether any member, zombies included, is left.
        view.running = ::kill(-group, 0) == 0 ? 1 : 0;
        return view;
    }
    while (const dirent* entry = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) {
            continue;
        }
        Stat stat;
        if (!readStat(entry->d_name, stat) || stat.group != group) {
            continue;
        }
        // 'X' is a process being torn down, past even the zombie state.
        if (stat.state != 'Z' && stat.state != 'X') {
            ++view.running;
        }
        view.cpuTicks += stat.cpuTicks;
    }
    ::closedir(proc);
    return view;
}

} // namespace platform
