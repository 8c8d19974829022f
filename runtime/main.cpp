#include "runtime/Demo.h"

// Runs the demo script named by the first argument, "script.json" by default.
int main(int argc, char** argv) {
    return demo.run(argc, argv);
}
