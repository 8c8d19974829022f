#include "runtime/Demo.h"

#include <csignal>

namespace {

void onQuitSignal(int) {
    Demo::requestQuit();
}

// SIGINT and SIGTERM end the run as ESC does, so an export whose encoder still reads is closed
// complete, and the setup dialog as closing it does. A second one finds the default action
// again and ends the process at once.
void installQuitSignals() {
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

// Runs the demo script named by the first argument, "script.json" by default.
int main(int argc, char** argv) {
    installQuitSignals();
    return demo.run(argc, argv);
}
