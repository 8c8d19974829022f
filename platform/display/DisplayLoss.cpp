#include "platform/display/DisplayLoss.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace platform {

namespace {

DisplayLostHandler handler = nullptr;

// Xlib ends the program once this returns: it never does.
int onIoError(Display* display) {
    if (handler) {
        handler(display ? DisplayString(display) : "");
    }
    _exit(1);
}

} // namespace

void onDisplayLost(DisplayLostHandler lost) {
    handler = lost;
    XSetIOErrorHandler(onIoError);
}

} // namespace platform
