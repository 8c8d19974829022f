#pragma once

#include <sys/types.h>

namespace platform {

// What /proc shows of one process group at a moment.
struct ProcessGroupView {
    // Members that are not zombies: a zombie runs nothing, and one whose parent never reaps it
    // may stay for good.
    int running = 0;
    // Processor time (clock ticks) of every member, zombies included, with what each collected
    // of its ended children: it moves only while some process of the group runs on a CPU.
    long long cpuTicks = 0;
};

// Reads every process's /proc entry once and sums up those of the group.
ProcessGroupView viewProcessGroup(pid_t group);

} // namespace platform
