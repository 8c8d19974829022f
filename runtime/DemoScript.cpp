#include "runtime/DemoScript.h"
#include "runtime/Demo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Replaces the file at `path` by `text` through a temporary file in the same folder renamed over
// it, so a crash or a full disk leaves either the old script or the new one, never a truncated
// one. Returns an empty string on success, else why it failed; the old file is then untouched.
std::string replaceFile(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    fs::path target = path;
    std::error_code ec;
    // Saving through a symbolic link updates the file it points to and keeps the link.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec)
            target = resolved;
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

    // A hidden name beside the script, so the rename stays within one file system.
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

} // namespace

bool Demo::loadScript(std::string path) {
    scriptPath = path;
    std::ifstream file(path);
    std::error_code ec;
    if (!file || std::filesystem::is_directory(path, ec))
        throw std::runtime_error("unable to load demo script!");
    // Parsed aside so a broken file leaves no half-built document behind. The stream reader takes
    // the first value and leaves any text after it unread.
    nlohmann::json document;
    file >> document;
    demoScript = std::move(document);
    return true;
}

bool Demo::saveScript(std::string path) {
    if (!path.empty())
        scriptPath = path;

    std::string text;
    try {
        std::ostringstream out;
        out << std::setw(2) << demoScript;
        text = out.str();
    } catch (const nlohmann::json::exception& e) {
        std::fprintf(stderr, "unable to save demo script \"%s\": %s\n", scriptPath.c_str(),
                     e.what());
        return false;
    }

    std::string error = replaceFile(scriptPath, text);
    if (!error.empty())
        std::fprintf(stderr, "unable to save demo script \"%s\": %s\n", scriptPath.c_str(),
                     error.c_str());
    return false;
}
