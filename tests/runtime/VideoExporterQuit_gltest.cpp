// How the exporter waits for its encoder: however slow, and however long it works between reads,
// an encoder is waited for, so its video is complete; the export ends early, the encoder ended
// with what it started and the FIFO folder removed, when the viewer gives it up (also while the
// encoder finishes after the end of its input), when the encoder has taken nothing and used no
// processor time for the stall time-out while data waits, or when the encoder dies. The report
// says which.
#include "runtime/VideoExporter.h"

#include "tests/runtime/EncoderStandIns.h"
#include "tests/runtime/PlayerFiles.h"
#include "tests/support/GlContext.h"
#include "tests/support/Processes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpDirOverride.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <unistd.h>
#include <vector>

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

// Reads a piece of its input into the output file, then works for 10 s without reading (its
// processor busy), then reads the rest: an encoder with a long look-ahead on a loaded machine.
std::string writeBusyEncoder(const TempDir& dir) {
    return testsupport::writeExecutable(dir, "busy-encoder.sh",
                                        "#!/bin/sh\n"
                                        "for a; do out=$a; done\n"
                                        "exec 3<\"$2\"\n"
                                        "dd bs=262144 count=1 <&3 >>\"$out\" 2>/dev/null\n"
                                        "end=$(($(date +%s) + 10))\n"
                                        "while [ \"$(date +%s)\" -lt \"$end\" ]; do\n"
                                        "  i=0; while [ $i -lt 5000 ]; do i=$((i + 1)); done\n"
                                        "done\n"
                                        "cat <&3 >>\"$out\"\n");
}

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

    enum class Encoder { Stalled, Slow, Hanging, Busy, Pausing };
    // What the viewer, or the machine, does once the encoder has written its process id (the
    // stalled one after the header, the hanging one after all its input, the pausing one at its
    // start): nothing but ask for the video to be finished, give the export up, stop the
    // encoder's group (SIGSTOP) or kill the encoder (SIGKILL).
    enum class Act { Finish, GiveUp, Stop, Kill };
    using End = VideoExporter::End;
    struct Case {
        const char* what;
        Encoder encoder;
        Act act;
        std::chrono::milliseconds stallTimeout;
        End end;
        const char* report; // the start of the reason
    };
    const Case cases[] = {
        {"stopped reading, given up by the viewer", Encoder::Stalled, Act::GiveUp, 30s,
         End::GivenUp, "the export was given up at your request"},
        {"stopped reading, nothing taken for the stall time-out", Encoder::Stalled, Act::Finish, 2s,
         End::Stalled, "the encoder stalled: it took nothing and used no processor time for 2 s"},
        {"slow", Encoder::Slow, Act::Finish, 30s, End::Completed, ""},
        {"never ending after its input, given up by the viewer", Encoder::Hanging, Act::GiveUp, 30s,
         End::GivenUp, "the export was given up at your request"},
        {"busy for five times the stall time-out between reads", Encoder::Busy, Act::Finish, 2s,
         End::Completed, ""},
        {"stopped by SIGSTOP", Encoder::Pausing, Act::Stop, 2s, End::Stalled,
         "the encoder stalled: it took nothing and used no processor time for 2 s"},
        {"killed", Encoder::Pausing, Act::Kill, 30s, End::Failed,
         "the encoder was ended by signal 9 (Killed) before the end of the stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::filesystem::path tmp = dir.path() / "tmp";
        std::filesystem::create_directory(tmp);
        testsupport::TmpDirOverride tmpDir(tmp.string());
        const std::string encoder =
            c.encoder == Encoder::Stalled   ? testsupport::writeStalledEncoder(dir)
            : c.encoder == Encoder::Slow    ? writeSlowEncoder(dir)
            : c.encoder == Encoder::Hanging ? writeHangingEncoder(dir)
            : c.encoder == Encoder::Busy    ? writeBusyEncoder(dir)
                                            : testsupport::writePausingEncoder(dir);
        const std::string out = dir.file("out.avi");
        const bool completes = c.end == End::Completed;

        VideoExporter exporter;
        exporter.setStallTimeout(c.stallTimeout);
        // The viewer asks to quit as the frames begin (one before the first would make no
        // video).
        bool acted = false;
        exporter.setQuitCheck([&] {
            if (!exporter.hasFrames())
                return VideoExporter::Quit::None;
            const pid_t pid = testsupport::writtenPid(encoder);
            if (pid != 0 && c.act == Act::GiveUp)
                return VideoExporter::Quit::GiveUp;
            if (pid != 0 && !acted && (c.act == Act::Stop || c.act == Act::Kill)) {
                acted = true;
                kill(c.act == Act::Stop ? -pid : pid, c.act == Act::Stop ? SIGSTOP : SIGKILL);
            }
            return VideoExporter::Quit::Finish;
        });
        ASSERT_TRUE(
            exporter.open(encoder.c_str(), "", out.c_str(), true, width, height, 30, 44100));
        // Without a way out the export would wait for the encoder for good: end its group late,
        // which ends the wait, so that the test fails on its bound instead of hanging.
        std::promise<void> finished;
        auto lateKill = std::async(std::launch::async, [&, f = finished.get_future()] {
            if (f.wait_for(40s) == std::future_status::timeout && !completes)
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
        EXPECT_EQ(testsupport::zombieChildren(getpid()), std::vector<pid_t>{})
            << "an unreaped child was left";
        EXPECT_EQ(exporter.end(), c.end);
        EXPECT_EQ(exporter.completed(), completes);
        if (completes) {
            EXPECT_EQ(exporter.report(), "");
            EXPECT_EQ(std::filesystem::file_size(out), 348 + frames * frameChunks);
            EXPECT_GT(took, c.encoder == Encoder::Busy ? 9s : 2s)
                << "the encoder was not slower than the frames";
        } else {
            EXPECT_EQ(
                exporter.report().rfind("the video \"" + out + "\" is incomplete: " + c.report, 0),
                0u)
                << exporter.report();
            EXPECT_LT(took, 30s);
            if (c.end == End::Stalled) {
                EXPECT_GE(took, c.stallTimeout) << "given up before the stall time-out";
            }
            const pid_t pid = testsupport::writtenPid(encoder);
            ASSERT_NE(pid, 0) << "the encoder did not start";
            EXPECT_FALSE(testsupport::processGroupRunning(pid)) << "the encoder was left running";
        }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}
