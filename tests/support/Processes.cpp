/*
 * Lists processes by scanning the numeric entries of /proc and parsing each stat line for the
 * state letter, parent and process group. The group, zombie and command-line queries filter that
 * list. Any process whose files cannot be opened or read is skipped. All reads use plain POSIX
 * calls, so a vanished process cannot throw.
 */
#include "tests/support/Processes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace testsupport {

std::vector<ProcessEntry> processes() {
    std::vector<ProcessEntry> entries;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only entries whose names start with a digit are processes.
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
        // The pid comes from the directory name, since the stat fields before the command are not
        // parsed.
        e.pid = static_cast<pid_t>(std::stol(name));
        fields >> e.state >> e.parent >> e.group;
        entries.push_back(e);
    }
    return entries;
}

bool processGroupRunning(pid_t group) {
    for (const ProcessEntry& e : processes())
        if (e.group == group && e.state != 'Z')
            return true;
    return false;
}

std::vector<pid_t> zombieChildren(pid_t parent) {
    std::vector<pid_t> zombies;
    for (const ProcessEntry& e : processes())
        if (e.parent == parent && e.state == 'Z')
            zombies.push_back(e.pid);
    return zombies;
}

pid_t pidInFile(const std::string& path) {
    // Plain POSIX reads: a stream's read error would throw out of a test's wait.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // strtol stops at the first non-digit, so a trailing newline is harmless. An empty or
    // unreadable file gives 0.
    char text[32] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    return n > 0 ? static_cast<pid_t>(std::strtol(text, nullptr, 10)) : 0;
}

std::vector<pid_t> processesMentioning(const std::string& text) {
    std::vector<pid_t> found;
    for (const ProcessEntry& e : processes()) {
        if (e.state == 'Z')
            continue;
        const int fd =
            open(("/proc/" + std::to_string(e.pid) + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        std::string line;
        char buffer[4096];
        // The command line is read in chunks until end of file, because it may be longer than one
        // buffer. Its arguments are separated by NUL bytes, which std::string keeps.
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            line.append(buffer, static_cast<std::size_t>(n));
        close(fd);
        if (line.find(text) != std::string::npos)
            found.push_back(e.pid);
    }
    return found;
}

} // namespace testsupport
