#pragma once

#include <string>

namespace platform {

// Replaces the file at `path` by `text` through a temporary file in the same folder renamed over
// it, so a crash, a full disk or a file-size limit leaves either the old file or the new one,
// never a truncated one. The file's mode is kept; a symbolic link is kept and the file it points
// to is replaced. Returns an empty string on success, else why it failed; the old file is then
// untouched and no temporary file is left.
std::string replaceFile(const std::string& path, const std::string& text);

} // namespace platform
