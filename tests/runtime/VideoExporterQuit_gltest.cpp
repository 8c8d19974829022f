// How the exporter waits for its encoder: however slow, an encoder is waited for, so its video is
// complete; the export is given up, the encoder ended with what it started and the FIFO folder
// removed, when the viewer gives it up (also while the encoder finishes after the end of its
// input) or when the encoder has taken nothing for the stall time-out while data waits.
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

// Reads its whole input into the output file, writes its process id next to itself
// (<path>.pid), then never ends: an encoder that holds the end of the export.
std::string writeHangingEncoder(const TempDir& dir) {
    return testsupport::writeExecutable(dir, "hanging-encoder.sh",
                                        "#!/bin/sh\n"
                                        "for a; do out=$a; done\n"
                                        "cat <\"$2\" >\"$out\"\n"
                                        "echo $$ > \"$0.pid.part\"\n"
                                        "mv \"$0.pid.part\" \"$0.pid\"\n"
                                        "sleep 1000 >/dev/null 2>&1\n");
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

TEST_F(VideoExporterQuit, EncoderIsWaitedForUntilGivenUp) {
    // 230 KB a frame: the pipe and the frames in flight are full after a few frames.
    const int width = 320, height = 240, frames = 16;
    const std::size_t frameChunks = 16 + width * height * 3 + 1470 * 4;
    GLuint texture = 0, framebuffer = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, width, height);
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);

    enum class Encoder { Stalled, Slow, Hanging };
    // The viewer gives the export up once the encoder has written its process id (the stalled
    // one after the header, the hanging one after all its input), or only asks for the video to
    // be finished.
    enum class Quit { Finish, GiveUp };
    struct Case {
        const char* what;
        Encoder encoder;
        Quit quit;
        std::chrono::milliseconds stallTimeout;
        bool completes;
    };
    const Case cases[] = {
        {"stopped reading, given up by the viewer", Encoder::Stalled, Quit::GiveUp, 30s, false},
        {"stopped reading, nothing taken for the stall time-out", Encoder::Stalled, Quit::Finish,
         2s, false},
        {"slow", Encoder::Slow, Quit::Finish, 30s, true},
        {"never ending after its input, given up by the viewer", Encoder::Hanging, Quit::GiveUp,
         30s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::filesystem::path tmp = dir.path() / "tmp";
        std::filesystem::create_directory(tmp);
        TmpDirOverride tmpDir(tmp.string());
        const std::string encoder = c.encoder == Encoder::Stalled
                                        ? testsupport::writeStalledEncoder(dir)
                                    : c.encoder == Encoder::Slow ? writeSlowEncoder(dir)
                                                                 : writeHangingEncoder(dir);
        const std::string out = dir.file("out.avi");

        VideoExporter exporter;
        exporter.setStallTimeout(c.stallTimeout);
        // The viewer asked to quit before the first frame.
        exporter.setQuitCheck([&] {
            const bool giveUp = c.quit == Quit::GiveUp && testsupport::writtenPid(encoder) != 0;
            return giveUp ? VideoExporter::Quit::GiveUp : VideoExporter::Quit::Finish;
        });
        ASSERT_TRUE(
            exporter.open(encoder.c_str(), "", out.c_str(), true, width, height, 30, 44100));
        // Without a way out the export would wait for the encoder for good: end its group late,
        // which ends the wait, so that the test fails on its bound instead of hanging.
        std::promise<void> finished;
        auto lateKill = std::async(std::launch::async, [&, f = finished.get_future()] {
            if (f.wait_for(40s) == std::future_status::timeout && !c.completes)
                if (const pid_t pid = testsupport::writtenPid(encoder))
                    kill(-pid, SIGKILL);
        });
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f)
            exporter.writeFrame(nullptr);
        exporter.close();
        const auto took = std::chrono::steady_clock::now() - start;
        finished.set_value();

        EXPECT_FALSE(testsupport::fifoFolderLeft(tmp)) << "the FIFO folder was left behind";
        EXPECT_EQ(exporter.completed(), c.completes);
        if (c.completes) {
            EXPECT_EQ(std::filesystem::file_size(out), 348 + frames * frameChunks);
            EXPECT_GT(took, 2s) << "the encoder was not slower than the frames";
        } else {
            EXPECT_LT(took, 30s);
            if (c.quit == Quit::Finish) {
                EXPECT_GE(took, c.stallTimeout) << "given up before the stall time-out";
            }
            const pid_t pid = testsupport::writtenPid(encoder);
            ASSERT_NE(pid, 0) << "the encoder did not read its input";
            EXPECT_FALSE(testsupport::processGroupRunning(pid)) << "the encoder was left running";
        }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}
