#pragma once

// Encoder stand-ins (one that stops reading after the stream's header and never ends by itself,
// one that reads with long pauses and takes its time to finish), what /proc shows of the
// processes they leave (whether any of a group still runs, zombies of a parent), and TMPDIR
// pointed at a test's folder, where the exporter makes the FIFO's.
#include "tests/runtime/PlayerFiles.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Reads the 348 header bytes, writes its process id next to itself (<path>.pid), then holds its
// input open without reading: a command of its own, `sleep`, keeps the pipe's read end too
// (but not the output of whoever started it, which a test runner may wait on). Its path.
inline std::string writeStalledEncoder(const TempDir& dir) {
    return writeExecutable(dir, "stalled-encoder.sh",
                           "#!/bin/sh\n"
                           "exec 3<\"$2\"\n"
                           "head -c 348 <&3 >/dev/null\n"
                           "echo $$ > \"$0.pid.part\"\n"
                           "mv \"$0.pid.part\" \"$0.pid\"\n"
                           "sleep 1000 >/dev/null 2>&1\n");
}

// Writes its process id next to itself (<path>.pid), then reads up to 256 KiB every 1.5 s into
// <outFile>.part; 3 s after the end of its input it renames that to the output file and ends
// with 0: an encoder that stands still longer than a second between reads and needs time after
// its input. The output file appears only when it has finished. Its path.
inline std::string writePausingEncoder(const TempDir& dir) {
    return writeExecutable(
        dir, "pausing-encoder.sh",
        "#!/bin/sh\n"
        "for a; do out=$a; done\n"
        "exec 3<\"$2\"\n"
        "echo $$ > \"$0.pid.part\"\n"
        "mv \"$0.pid.part\" \"$0.pid\"\n"
        "while :; do\n"
        "  n=$(dd bs=262144 count=1 <&3 2>/dev/null | tee -a \"$out.part\" | wc -c)\n"
        "  [ \"$n\" -eq 0 ] && break\n"
        "  sleep 1.5\n"
        "done\n"
        "sleep 3\n"
        "mv \"$out.part\" \"$out\"\n");
}

// The process id a stand-in wrote (the stalled encoder once it had read the header); 0 before.
inline pid_t writtenPid(const std::string& encoderPath) {
    // Plain POSIX reads: a stream's read error would throw out of a test's wait.
    const int fd = open((encoderPath + ".pid").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[32] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    return n > 0 ? static_cast<pid_t>(std::strtol(text, nullptr, 10)) : 0;
}

// What /proc shows of a process: its state letter, parent and process group.
struct ProcessEntry {
    pid_t pid = 0;
    char state = 0;
    pid_t parent = 0;
    pid_t group = 0;
};

// Every process /proc shows; those that end while it is read are left out.
inline std::vector<ProcessEntry> processes() {
    std::vector<ProcessEntry> entries;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])))
            continue;
        // Plain POSIX reads: a process that ends meanwhile makes a stream's read throw.
        const int fd = open((entry.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buffer[512] = {};
        const ssize_t n = read(fd, buffer, sizeof buffer - 1);
        close(fd);
        if (n <= 0)
            continue;
        const std::string stat(buffer, static_cast<std::size_t>(n));
        // "pid (command) state ppid pgrp ...": the command may hold spaces and parentheses.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 1));
        ProcessEntry e;
        e.pid = static_cast<pid_t>(std::stol(name));
        fields >> e.state >> e.parent >> e.group;
        entries.push_back(e);
    }
    return entries;
}

// Whether a process of the group is running; zombies do not count, since an orphan may wait
// for a reaper that this machine does not have.
inline bool processGroupRunning(pid_t group) {
    for (const ProcessEntry& e : processes())
        if (e.group == group && e.state != 'Z')
            return true;
    return false;
}

// The zombies whose parent is `parent`: children it has not reaped.
inline std::vector<pid_t> zombieChildren(pid_t parent) {
    std::vector<pid_t> zombies;
    for (const ProcessEntry& e : processes())
        if (e.parent == parent && e.state == 'Z')
            zombies.push_back(e.pid);
    return zombies;
}

// Points TMPDIR, where the FIFO's folder is made, at a folder of the test for its lifetime.
class TmpDirOverride {
public:
    explicit TmpDirOverride(const std::string& path) {
        if (const char* old = std::getenv("TMPDIR"))
            previous = old;
        hadPrevious = std::getenv("TMPDIR") != nullptr;
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~TmpDirOverride() {
        if (hadPrevious)
            setenv("TMPDIR", previous.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    TmpDirOverride(const TmpDirOverride&) = delete;
    TmpDirOverride& operator=(const TmpDirOverride&) = delete;

private:
    std::string previous;
    bool hadPrevious = false;
};

} // namespace testsupport
