#include "runtime/Demo.h"
#include "runtime/ImmediateQuit.h"
#include "runtime/QuitRequests.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <ctime>

namespace {

// A closed terminal sends its foreground job two SIGHUPs: one that the shell passes on, and one
// from the kernel as the shell exits (SI_KERNEL); a terminal that ran the player itself may send
// one beside the kernel's. A SIGHUP that comes within this time of another, one of the two from
// the kernel, is that same hangup. SIGHUPs that processes send count each.
constexpr std::int64_t sameHangupNs = 5'000'000'000;

// The last SIGHUP: its CLOCK_MONOTONIC time in ns, shifted left once, the low bit set when it
// came from the kernel. One word, so that handlers on two threads cannot tear it.
std::atomic<std::int64_t> lastHangup{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

bool repeatsTheHangup(const siginfo_t& info) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t ns = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    const bool fromKernel = info.si_code == SI_KERNEL;
    const std::int64_t last = lastHangup.exchange(ns << 1 | (fromKernel ? 1 : 0));
    return last != 0 && ns - (last >> 1) < sameHangupNs && (fromKernel || (last & 1) != 0);
}

// SIGINT, SIGTERM and SIGHUP (the terminal has gone) are quit requests, as ESC is: the first ends
// the run and lets an export finish its video, the second gives the export up. The third comes
// when the program has not answered those: it ends the program at once, and the encoder and the
// FIFO with it. A SIGHUP that the starter ignores (nohup) stays ignored.
void onQuitSignal(int signal, siginfo_t* info, void*) {
    if (signal == SIGHUP && repeatsTheHangup(*info)) {
        return;
    }
    if (QuitRequests::add() >= 3) {
        ImmediateQuit::now();
    }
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

} // namespace

// Runs the demo script named by the first argument, "script.json" by default.
int main(int argc, char** argv) {
    installQuitSignals();
    return demo.run(argc, argv);
}
