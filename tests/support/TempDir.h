#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh private folder under the system temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return dir; }
    // Path of a file inside the folder.
    std::string file(const std::string& name) const { return (dir / name).string(); }
    // Writes bytes into a file inside the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path dir;
};

// The whole content of a file; empty when it cannot be read.
std::string slurp(const std::string& path);

// Writes a script that only its owner may run into `dir`; its path.
std::string writeExecutable(const TempDir& dir, const std::string& name, const std::string& text);

} // namespace testsupport
