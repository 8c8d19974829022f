#include "gl/FragmentShader.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// The empty source of an unreadable file fails to compile with a log that names no file; the
// load itself names the file and the reason.
TEST(ShaderFile, UnreadableFileIsNamedWithTheReason) {
    testsupport::TempDir dir;
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {dir.file("missing.frag"), "No such file or directory"},
        {dir.path().string(), "Is a directory"},
        {dir.file("missing/effect.frag"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        FragmentShader shader("frag");
        testing::internal::CaptureStderr();
        shader.loadFromFile(c.path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "cannot read shader file \"" + c.path + "\": " + c.reason + "\n");
        EXPECT_EQ(shader.getSource(), "");
        EXPECT_EQ(shader.getFileName(), c.path);
    }

    const std::string good = dir.write("good.frag", "void main() {}\n");
    FragmentShader shader("frag");
    testing::internal::CaptureStderr();
    shader.loadFromFile(good);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shader.getSource(), "void main() {}\n");
}

// A save cut short by the file-size limit (as on a full disk) fails and leaves the old file
// whole, with no temporary file beside it.
TEST(ShaderFile, FailedSaveKeepsTheOldFile) {
    testsupport::TempDir dir;
    const std::string old(1000, 'o');
    const std::string path = dir.write("effect.frag", old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
        FragmentShader shader("frag");
        shader.setFileName(path);
        shader.setSource(std::string(10000, 'n'));
        _exit(shader.save() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1) << "save reported success";
    const std::string now = readFile(path);
    EXPECT_TRUE(now == old) << "the file now holds " << now.size() << " bytes";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << "a temporary file was left";
}
