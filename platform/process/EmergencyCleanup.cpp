#include "platform/process/EmergencyCleanup.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// An entry's life: Free, filled under the lock, Ready (whole, for run to take), back to Free
// under the lock, or Taken by run for good. Only Free entries are written, so an entry that run
// reads never changes under it, whichever thread it interrupts or runs beside.
enum State : int { Free, Ready, Taken };
static_assert(std::atomic<int>::is_always_lock_free, "run uses the states in a signal handler");

enum class Kind { Group, File, Folder };

struct Entry {
    std::atomic<int> state{Free};
    Kind kind = Kind::Group;
    pid_t group = 0;
    char path[PATH_MAX] = {};
};

// An export keeps one group, one FIFO and its folder; the rest is room for more.
constexpr int capacity = 16;
// Constant-initialised, so a handler may read it whenever it comes.
constinit Entry entries[capacity];
// Serialises adds and removes; run never takes it.
constinit std::mutex changes;

void add(Kind kind, pid_t group, const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return;
    }
    std::lock_guard lock(changes);
    for (Entry& e : entries) {
        if (e.state.load(std::memory_order_relaxed) != Free) {
            continue;
        }
        e.kind = kind;
        e.group = group;
        std::memcpy(e.path, path.c_str(), path.size() + 1);
        // Published whole: the entry's fields are written before run can see it Ready.
        e.state.store(Ready, std::memory_order_release);
        return;
    }
}

template <class Match> void remove(Match matches) {
    std::lock_guard lock(changes);
    for (Entry& e : entries) {
        // The fields of an entry that is not Free are not written while it is in use.
        if (e.state.load(std::memory_order_acquire) == Free || !matches(e)) {
            continue;
        }
        int expected = Ready;
        if (!e.state.compare_exchange_strong(expected, Free, std::memory_order_acq_rel)) {
            // Run has taken it: the program ends there, right away. The owner must not go on to
            // reap a group that run is about to kill, or its id could be another's by then.
            for (;;) {
                std::this_thread::sleep_for(std::chrono::hours(1));
            }
        }
        return;
    }
}

} // namespace

void EmergencyCleanup::addGroup(pid_t group) {
    if (group > 0) {
        add(Kind::Group, group, "");
    }
}

void EmergencyCleanup::removeGroup(pid_t group) {
    remove([group](const Entry& e) { return e.kind == Kind::Group && e.group == group; });
}

void EmergencyCleanup::addFile(const std::string& path) {
    add(Kind::File, 0, path);
}

void EmergencyCleanup::addFolder(const std::string& path) {
    add(Kind::Folder, 0, path);
}

void EmergencyCleanup::removePath(const std::string& path) {
    remove([&path](const Entry& e) { return e.kind != Kind::Group && path == e.path; });
}

int EmergencyCleanup::run() {
    bool taken[capacity];
    for (int i = 0; i < capacity; ++i) {
        int expected = Ready;
        taken[i] =
            entries[i].state.compare_exchange_strong(expected, Taken, std::memory_order_acquire);
    }
    int killed = 0;
    // The encoder goes first: it stops writing its output, and a FIFO it holds open can go.
    for (const Kind kind : {Kind::Group, Kind::File, Kind::Folder}) {
        for (int i = 0; i < capacity; ++i) {
            const Entry& e = entries[i];
            if (!taken[i] || e.kind != kind) {
                continue;
            }
            if (kind == Kind::Group) {
                killed += kill(-e.group, SIGKILL) == 0 ? 1 : 0;
            } else if (kind == Kind::File) {
                unlink(e.path);
            } else {
                rmdir(e.path);
            }
        }
    }
    return killed;
}

} // namespace platform
