#include "runtime/Demo.h"

bool Demo::requestRedraw() {
    redraw = true;
    return true;
}

// Stand-in while the run, start-up and teardown of Demo live elsewhere: nothing to tear down.
Demo::~Demo() = default;
