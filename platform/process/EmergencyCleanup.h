#pragma once

#include <string>
#include <sys/types.h>

namespace platform {

// What must not outlive this program when it ends at once from a signal handler: the process
// groups of the children it started, and the files and folders it made for them. Entries are
// copied into fixed storage when made and dropped when their owner has ended them; run() reads
// them with async-signal-safe calls only. Adds and removes may come from any thread, and a
// handler may interrupt either: an entry is seen by run() only once it is whole. When the storage
// is full an entry is not kept (best effort).
class EmergencyCleanup {
public:
    EmergencyCleanup() = delete;

    static void addGroup(pid_t group);
    static void removeGroup(pid_t group);
    // A file is removed before any folder, so that a folder that holds it can go too.
    static void addFile(const std::string& path);
    static void addFolder(const std::string& path);
    static void removePath(const std::string& path);

    // Kills every group kept (SIGKILL: there is no time to let one finish), then removes the
    // files, then the folders; the number of groups killed. Async-signal-safe. Only for an end
    // that follows at once: what it has taken stays taken, and a remove of it waits for that end.
    static int run();
};

} // namespace platform
