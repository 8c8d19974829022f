#pragma once

// What /proc shows of the processes on the machine: whether any of a group still runs, and the
// zombies of a parent; and the process id that a process wrote into a file.
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// What /proc shows of a process: its state letter, parent and process group.
struct ProcessEntry {
    pid_t pid = 0;
    char state = 0;
    pid_t parent = 0;
    pid_t group = 0;
};

// Every process /proc shows; those that end while it is read are left out.
std::vector<ProcessEntry> processes();

// Whether a process of the group is running; zombies do not count, since an orphan may wait for
// a reaper that this machine does not have.
bool processGroupRunning(pid_t group);

// The zombies whose parent is `parent`: children it has not reaped.
std::vector<pid_t> zombieChildren(pid_t parent);

// The processes, zombies aside, whose command line holds `text` (a folder of the test's own in
// an argument, say).
std::vector<pid_t> processesMentioning(const std::string& text);

// The process id written in the file at `path`; 0 while there is none.
pid_t pidInFile(const std::string& path);

} // namespace testsupport
