#include "runtime/Demo.h"

bool Demo::requestRedraw() {
    redraw = true;
    return true;
}
