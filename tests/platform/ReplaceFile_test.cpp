#include "platform/file/ReplaceFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

// Writing through a symbolic link, or a chain of them, keeps every link and writes the file at
// the end, whether that file exists yet or not.
TEST(ReplaceFile, WritesThroughSymbolicLinksAndKeepsThem) {
    struct Case {
        const char* what;
        bool realExists;
        // Link "link" and, for a chain, "sub/hop", each to its target as written.
        const char* linkTarget;
        const char* hopTarget;
    };
    const Case cases[] = {
        {"link to a file", true, "real", nullptr},
        {"link to a file not made yet", false, "real", nullptr},
        {"chain of relative links to a file not made yet", false, "sub/hop", "../real"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const fs::path real = dir.path() / "real";
        if (c.realExists)
            dir.write("real", "old");
        fs::create_symlink(c.linkTarget, dir.path() / "link");
        if (c.hopTarget) {
            fs::create_directory(dir.path() / "sub");
            fs::create_symlink(c.hopTarget, dir.path() / "sub" / "hop");
        }

        EXPECT_EQ(platform::replaceFile(dir.file("link"), "new"), "") << c.what;
        EXPECT_TRUE(fs::is_symlink(dir.path() / "link")) << c.what;
        if (c.hopTarget) {
            EXPECT_TRUE(fs::is_symlink(dir.path() / "sub" / "hop")) << c.what;
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(real))) << c.what;
        EXPECT_EQ(readFile(real), "new") << c.what;
        EXPECT_EQ(readFile(dir.path() / "link"), "new") << c.what;
    }
}
