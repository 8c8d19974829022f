#include "platform/file/ReplaceFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace platform {
namespace {

std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

std::string replaceFile(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    fs::path target = path;
    std::error_code ec;
    // Saving through a symbolic link updates the file it points to, made if need be, and keeps
    // the link. Followed link by link, since a link to a file not made yet has no canonical path;
    // a loop of links ends where the system would give up.
    for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }

    mode_t mode;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // A hidden name beside the file, so the rename stays within one file system.
    fs::path temp = target;
    temp.replace_filename(".");
    temp += target.filename();
    temp += ".XXXXXX";
    std::string pattern = temp.string();
    std::vector<char> tempName(pattern.begin(), pattern.end());
    tempName.push_back('\0');
    int fd = ::mkstemp(tempName.data());
    if (fd < 0)
        return systemError("cannot create a temporary file");

    std::string error;
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0 && error.empty()) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno != EINTR)
                error = systemError("write failed");
            continue;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (error.empty() && ::fchmod(fd, mode) != 0)
        error = systemError("cannot set the file mode");
    if (error.empty() && ::fsync(fd) != 0)
        error = systemError("write failed");
    if (::close(fd) != 0 && error.empty())
        error = systemError("write failed");
    if (error.empty() && ::rename(tempName.data(), target.c_str()) != 0)
        error = systemError("cannot replace the file");
    if (!error.empty())
        ::unlink(tempName.data());
    return error;
}

} // namespace platform
