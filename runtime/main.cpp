#include "runtime/Demo.h"
#include "runtime/ImmediateQuit.h"
#include "runtime/QuitRequests.h"

#include <csignal>

namespace {

// SIGINT, SIGTERM and SIGHUP (the terminal has gone) are quit requests, as ESC is: the first ends
// the run and lets an export finish its video, the second gives the export up. The third comes
// when the program has not answered those: it ends the program at once, and the encoder and the
// FIFO with it. A SIGHUP that the starter ignores (nohup) stays ignored.
void onQuitSignal(int) {
    if (QuitRequests::add() >= 3) {
        ImmediateQuit::now();
    }
}

void installQuitSignals() {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // The handlers count into one number: none interrupts another on its thread.
    for (const int s : signals) {
        sigaddset(&action.sa_mask, s);
    }
    action.sa_flags = SA_RESTART;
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
