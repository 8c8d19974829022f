// A quit request while the exporter waits for its encoder: one that has stopped reading is given
// up within a second, ended with what it started, and its FIFO folder removed; one that is only
// slow is still waited for, so its video is complete.
#include "runtime/VideoExporter.h"

#include "tests/runtime/PlayerFiles.h"
#include "tests/runtime/StalledEncoder.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

namespace {

using namespace std::chrono_literals;
using testsupport::TempDir;

// Reads its input in pieces with a pause after each, appending them to the output file, and
// ends at the end of its input: an encoder slower than rendering, never still for long.
std::string writeSlowEncoder(const TempDir& dir) {
    return testsupport::writeExecutable(
        dir, "slow-encoder.sh",
        "#!/bin/sh\n"
        "for a; do out=$a; done\n"
        "exec 3<\"$2\"\n"
        "while :; do\n"
        "  n=$(dd bs=262144 count=1 <&3 2>/dev/null | tee -a \"$out\" | wc -c)\n"
        "  [ \"$n\" -eq 0 ] && exit 0\n"
        "  sleep 0.2\n"
        "done\n");
}

// Points TMPDIR, where the FIFO's folder is made, at a folder of the test for its lifetime.
class TmpDirOverride {
public:
    explicit TmpDirOverride(const std::string& path) {
        if (const char* old = std::getenv("TMPDIR"))
            previous = old;
        hadPrevious = std::getenv("TMPDIR") != nullptr;
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~TmpDirOverride() {
        if (hadPrevious)
            setenv("TMPDIR", previous.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::string previous;
    bool hadPrevious = false;
};

} // namespace

using VideoExporterQuit = GlTest;

TEST_F(VideoExporterQuit, StoppedEncoderIsGivenUpButASlowOneIsWaitedFor) {
    // 230 KB a frame: the 1 MiB pipe and the frames in flight are full after a few frames.
    const int width = 320, height = 240, frames = 16;
    const std::size_t frameChunks = 16 + width * height * 3 + 1470 * 4;
    GLuint texture = 0, framebuffer = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, width, height);
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);

    struct Case {
        const char* what;
        bool stalls;
    };
    for (const Case c : {Case{"stopped reading", true}, Case{"slow", false}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::filesystem::path tmp = dir.path() / "tmp";
        std::filesystem::create_directory(tmp);
        TmpDirOverride tmpDir(tmp.string());
        const std::string encoder =
            c.stalls ? testsupport::writeStalledEncoder(dir) : writeSlowEncoder(dir);
        const std::string out = dir.file("out.avi");

        VideoExporter exporter;
        // The viewer asked to quit before the first frame.
        exporter.setQuitCheck([] { return true; });
        ASSERT_TRUE(
            exporter.open(encoder.c_str(), "", out.c_str(), true, width, height, 30, 44100));
        // Without a way out the export would wait for the stopped encoder for good: end its group
        // late, which fails the writes, so that the test fails on its bound instead of hanging.
        std::promise<void> finished;
        auto lateKill = std::async(std::launch::async, [&, f = finished.get_future()] {
            if (f.wait_for(15s) == std::future_status::timeout && c.stalls)
                if (const pid_t pid = testsupport::stalledEncoderPid(encoder))
                    kill(-pid, SIGKILL);
        });
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f)
            exporter.writeFrame(nullptr);
        exporter.close();
        const auto took = std::chrono::steady_clock::now() - start;
        finished.set_value();

        EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the FIFO folder was left behind";
        if (c.stalls) {
            EXPECT_FALSE(exporter.completed());
            EXPECT_LT(took, 5s);
            const pid_t pid = testsupport::stalledEncoderPid(encoder);
            ASSERT_NE(pid, 0) << "the encoder did not read the header";
            EXPECT_FALSE(testsupport::processGroupRunning(pid)) << "the encoder was left running";
        } else {
            EXPECT_TRUE(exporter.completed());
            EXPECT_EQ(std::filesystem::file_size(out), 348 + frames * frameChunks);
            EXPECT_GT(took, 2s) << "the encoder was not slower than the frames";
        }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}
