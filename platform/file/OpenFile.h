#pragma once

#include <fstream>
#include <string>

namespace platform {

// Opens `path` for reading into `in`. Returns an empty string when it opened as a file, else
// the system's reason why not; a folder, which a stream opens without complaint, is refused.
std::string openForReading(const std::string& path, std::ifstream& in,
                           std::ios::openmode mode = std::ios::in);

} // namespace platform
