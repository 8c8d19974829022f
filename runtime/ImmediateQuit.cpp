#include "runtime/ImmediateQuit.h"

#include "platform/process/EmergencyCleanup.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// The video's name, as the cleanup's entries are kept: written only while Free, read by now()
// only once it has taken it from Ready, so that it never changes under a handler on any thread.
enum State : int { Free, Ready, Taken };
static_assert(std::atomic<int>::is_always_lock_free, "now() uses the state in a signal handler");

constinit std::atomic<int> videoState{Free};
constinit char video[PATH_MAX] = {};
constinit std::mutex changes;
constinit std::atomic<bool> ending{false};
// The exit code that settle fixed; -1 while the end is open.
constinit std::atomic<int> settled{-1};

// The line's write may block for as long as standard error takes nothing: the alarm ends the
// program without it.
void endWithoutTheLine(int) {
    _exit(1);
}

// Appends text to the line in `line`, as far as it has room; `used` is its length so far.
void append(char* line, std::size_t room, std::size_t& used, const char* text) {
    while (*text && used + 1 < room) {
        line[used++] = *text++;
    }
    line[used] = '\0';
}

} // namespace

void ImmediateQuit::setVideo(const std::string& outFile) {
    std::lock_guard lock(changes);
    int expected = Ready;
    if (!videoState.compare_exchange_strong(expected, Free) && expected == Taken) {
        // now() is ending the program on another thread.
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    }
    if (outFile.empty()) {
        return;
    }
    settled.store(-1);
    if (outFile.size() >= sizeof video) {
        return;
    }
    std::memcpy(video, outFile.c_str(), outFile.size() + 1);
    videoState.store(Ready, std::memory_order_release);
}

void ImmediateQuit::settle(int exitCode) {
    int open = -1;
    settled.compare_exchange_strong(open, exitCode);
}

void ImmediateQuit::now() {
    // Signals may reach other threads meanwhile: one end is enough.
    if (ending.exchange(true)) {
        for (;;) {
            pause();
        }
    }
    const bool encoderKilled = platform::EmergencyCleanup::run() > 0;
    if (const int code = settled.load(); code >= 0) {
        _exit(code);
    }

    char line[PATH_MAX + 160];
    std::size_t used = 0;
    int expected = Ready;
    if (videoState.compare_exchange_strong(expected, Taken, std::memory_order_acquire)) {
        append(line, sizeof line, used, "error: the video \"");
        append(line, sizeof line, used, video);
        append(line, sizeof line, used,
               "\" is incomplete: the player was ended at the third quit request");
        append(line, sizeof line, used, encoderKilled ? " and the encoder killed\n" : "\n");
    } else {
        append(line, sizeof line, used, "error: the player was ended at the third quit request\n");
    }
    struct sigaction onAlarm {};
    onAlarm.sa_handler = endWithoutTheLine;
    sigemptyset(&onAlarm.sa_mask);
    sigaction(SIGALRM, &onAlarm, nullptr);
    alarm(1);
    for (std::size_t at = 0; at < used;) {
        const ssize_t n = write(STDERR_FILENO, line + at, used - at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        at += static_cast<std::size_t>(n);
    }
    _exit(1);
}
