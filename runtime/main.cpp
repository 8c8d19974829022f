#include "runtime/Demo.h"
#include "runtime/QuitRequests.h"

#include <csignal>

namespace {

// SIGINT and SIGTERM are quit requests, as ESC is: the first ends the run and lets an export
// finish its video, the second gives the export up. Should the program not answer them, a third
// finds the default action again and ends the process at once.
void onQuitSignal(int) {
    QuitRequests::add();
    if (QuitRequests::counted() >= 2) {
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        sigemptyset(&defaults.sa_mask);
        sigaction(SIGINT, &defaults, nullptr);
        sigaction(SIGTERM, &defaults, nullptr);
    }
}

void installQuitSignals() {
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Both handlers count into one number: neither interrupts the other.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

// Runs the demo script named by the first argument, "script.json" by default.
int main(int argc, char** argv) {
    installQuitSignals();
    return demo.run(argc, argv);
}
