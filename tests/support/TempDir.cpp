/*
 * Makes a uniquely named folder with mkdtemp and removes it recursively on destruction. The
 * removal reports errors through an error code, so the destructor does not throw. Helpers write
 * files into the folder, read files back and make scripts executable.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "demotest-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the buffer in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    dir = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    std::string path = file(name);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string writeExecutable(const TempDir& dir, const std::string& name, const std::string& text) {
    std::string path = dir.write(name, text);
    // owner_all replaces every permission bit, which leaves read, write and execute for the owner
    // only.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

} // namespace testsupport
