#pragma once

namespace platform {

// What becomes of the program when its X display goes away (the server ended or the connection
// broken): `lost` is called with the display's name on the thread whose X call found it, in
// place of Xlib's own message and exit. Nothing of X, and so nothing of the window or its GL
// context, may be used from then on. `lost` must end the program; should it return, the program
// exits with code 1.
using DisplayLostHandler = void (*)(const char* display);
void onDisplayLost(DisplayLostHandler lost);

} // namespace platform
