// Linked into the tests of the sanitizer build only. Mesa unloads its GL driver when the
// display closes; whatever the driver's statics still held then looks leaked at exit, with no
// module name to suppress it by. Holding the driver loaded keeps that memory reachable.
#include <dlfcn.h>

namespace {

const bool driverHeld = dlopen(DEMO_GL_DRIVER, RTLD_NOW | RTLD_NODELETE) != nullptr;

} // namespace
