#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace testsupport {

// Fills the pipe whose write end is `writeFd` until it takes nothing more, as a reader that never
// reads leaves it; whether that worked. It writes through a description of its own, so that the
// end a child was given stays blocking.
inline bool fillPipe(int writeFd) {
    const int filler =
        open(("/proc/self/fd/" + std::to_string(writeFd)).c_str(), O_WRONLY | O_NONBLOCK);
    if (filler < 0)
        return false;
    // Whole pages: none is left with room for a short write.
    const std::string block(4096, 'x');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    close(filler);
    return true;
}

} // namespace testsupport
