/*
 * Opens a stream for reading and turns any failure, a folder included, into a readable reason.
 */
#include "platform/file/OpenFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform {

std::string openForReading(const std::string& path, std::ifstream& in, std::ios::openmode mode) {
    // Cleared first, so a failure that sets no errno gets the generic message, not a stale reason.
    errno = 0;
    in.open(path, mode);
    int reason = errno;
    std::error_code ec;
    if (in && std::filesystem::is_directory(path, ec)) {
        in.close();
        in.setstate(std::ios::failbit);
        reason = EISDIR;
    }
    if (in)
        return {};
    return reason != 0 ? std::strerror(reason) : "cannot be read";
}

} // namespace platform
