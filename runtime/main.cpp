#include "runtime/Demo.h"
#include "runtime/ImmediateQuit.h"
#include "runtime/QuitRequests.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A terminal window closed under a foreground job sends it one SIGHUP from the shell and one
// from the kernel as the shell exits (SI_KERNEL); a terminal that ran the player itself may send
// one beside the kernel's. A SIGHUP that comes within this time of another, one of the two from
// the kernel, is that same hangup. SIGHUPs that processes send count each.
constexpr std::int64_t sameHangupNs = 5'000'000'000;

// The last SIGHUP: its CLOCK_MONOTONIC time in ns, shifted left once, the low bit set when it
// came from the kernel. One word, so that handlers on two threads cannot tear it.
std::atomic<std::int64_t> lastHangup{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// Whether the player was started with a controlling terminal.
bool hadTerminal = false;
// A SIGHUP came once the terminal had gone: the hangup has been told.
std::atomic<bool> hangupTold{false};
// The last request counted once the terminal had gone: its CLOCK_MONOTONIC time in ms, shifted
// left by pidBits, and the process that sent it (0 for the kernel) in the low bits.
constexpr int pidBits = 22; // pid_max is at most 2^22
std::atomic<std::int64_t> lastAfterHangup{0};
// A shell that hangs up sends its jobs SIGHUP and its stopped jobs SIGTERM (and SIGCONT to wake
// them) at once: within this time of each other they are one request.
constexpr std::int64_t sameSenderMs = 1000;

std::int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

bool repeatsTheHangup(const siginfo_t& info) {
    const std::int64_t ns = monotonicNs();
    const bool fromKernel = info.si_code == SI_KERNEL;
    const std::int64_t last = lastHangup.exchange(ns << 1 | (fromKernel ? 1 : 0));
    return last != 0 && ns - (last >> 1) < sameHangupNs && (fromKernel || (last & 1) != 0);
}

// Whether this process has a controlling terminal. A hangup takes it from every process of the
// session before any SIGHUP is sent.
bool hasTerminal() {
    const int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

// Once the terminal has gone: whether a SIGHUP or SIGTERM was sent by the process that sent the
// last request counted, within sameSenderMs of it. One that is not, and is not `repeat` either,
// is taken as the last request counted.
bool fromTheLastSender(const siginfo_t& info, bool repeat) {
    const std::int64_t sender = info.si_code == SI_USER ? info.si_pid : 0;
    const std::int64_t ms = monotonicNs() / 1'000'000;
    const std::int64_t pidMask = (std::int64_t{1} << pidBits) - 1;
    std::int64_t last = lastAfterHangup.load();
    for (;;) {
        if (sender > 0 && (last & pidMask) == sender && ms - (last >> pidBits) < sameSenderMs) {
            return true;
        }
        if (repeat) {
            return false;
        }
        // Handlers on two threads may take two signals at once: one of them counts.
        if (lastAfterHangup.compare_exchange_weak(last, ms << pidBits | sender)) {
            return false;
        }
    }
}

// Whether the signal is one more notice of a request already counted: a closed terminal is one
// request. While the terminal is there, a SIGHUP within sameHangupNs of another, one of the two
// from the kernel. Once it has gone (it hangs up once): every SIGHUP after the first, however
// late (the kernel's comes as the shell exits, which an exit trap may delay), and a SIGHUP or
// SIGTERM from the process that sent the last request within sameSenderMs of it (the shell
// that hung up ending its stopped jobs). Every other signal is a request of its own: SIGINT,
// and SIGHUP or SIGTERM that a person sends.
bool repeatsARequest(int signal, const siginfo_t& info) {
    if (signal != SIGHUP && signal != SIGTERM) {
        return false;
    }
    const bool hangup = signal == SIGHUP;
    const bool kernelRepeat = hangup && repeatsTheHangup(info);
    if (!hadTerminal || hasTerminal()) {
        return kernelRepeat;
    }
    const bool toldBefore = hangup && hangupTold.exchange(true);
    return fromTheLastSender(info, toldBefore || kernelRepeat) || toldBefore || kernelRepeat;
}

// SIGINT, SIGTERM and SIGHUP (the terminal has gone) are quit requests, as ESC is: the first ends
// the run and lets an export finish its video, the second gives the export up. The third comes
// when the program has not answered those: it ends the program at once, and the encoder and the
// FIFO with it. A SIGHUP that the starter ignores (nohup) stays ignored.
void onQuitSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    if (!repeatsARequest(signal, *info) && QuitRequests::add() >= 3) {
        ImmediateQuit::now();
    }
    errno = savedErrno;
}

void installQuitSignals() {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction action {};
    action.sa_sigaction = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // The handlers count into one number: none interrupts another on its thread.
    for (const int s : signals) {
        sigaddset(&action.sa_mask, s);
    }
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    for (const int s : signals) {
        struct sigaction inherited {};
        sigaction(s, nullptr, &inherited);
        if (s == SIGHUP && inherited.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(s, &action, nullptr);
    }
}

// What the player relies on, whatever its starter left: a reader of standard output or error
// that has gone (a tee that Ctrl+C ended) makes a line fail, not the program end; an ended
// encoder stays to be reaped, which an ignored SIGCHLD would prevent.
void setSignalDefaults() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGCHLD, SIG_DFL);
}

} // namespace

// Runs the demo script named by the first argument, "script.json" by default.
int main(int argc, char** argv) {
    setSignalDefaults();
    hadTerminal = hasTerminal();
    installQuitSignals();
    return demo.run(argc, argv);
}
