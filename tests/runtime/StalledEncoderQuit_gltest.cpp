// The player exporting into an encoder that has stopped reading: its frame loop stands in the
// wait for the encoder, and SIGTERM or ESC there still ends it, with the export reported
// incomplete, the encoder ended and the FIFO folder removed.
#include "tests/runtime/PlayerWindow.h"
#include "tests/runtime/StalledEncoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace std::chrono_literals;

using testsupport::Shot;
using testsupport::waitUntil;

class StalledEncoderQuit : public testsupport::PlayerWindowTest {
protected:
    // A run that failed leaves the encoder waiting; nothing else would ever end it.
    void TearDown() override {
        if (encoderPid > 0 && testsupport::processGroupRunning(encoderPid))
            kill(-encoderPid, SIGKILL);
    }

    // Where the frame loop is when the quit comes: standing in the wait for the encoder, or
    // still turning while the pipe's buffer takes the frames (small ones, so that it takes many),
    // when closing the export meets the stalled encoder.
    enum class QuitWhile { Waiting, Playing };

    // Exports into the stalled encoder until the frame loop is where `when` says, then runs
    // `quit`, which asks the player to quit and returns whether it ended (seen through
    // playerEnded); how long the player took to end.
    std::chrono::steady_clock::duration exportThenQuit(const std::function<bool()>& quit,
                                                       QuitWhile when = QuitWhile::Waiting) {
        const std::filesystem::path tmp = dir.path() / "tmp";
        std::filesystem::create_directory(tmp);
        const std::string encoder = testsupport::writeStalledEncoder(dir);
        const int width = when == QuitWhile::Waiting ? 320 : 64;
        nlohmann::json script =
            testsupport::sessionScript(width, width * 9 / 16, "stalled encoder test");
        testsupport::exportVideo(script, 30, encoder, "", dir.file("out.avi"));
        launch(script, {}, {"TMPDIR=" + tmp.string()});
        if (HasFatalFailure())
            return {};

        EXPECT_TRUE(waitUntil([&] { return testsupport::stalledEncoderPid(encoder) != 0; }, 60s))
            << output();
        encoderPid = testsupport::stalledEncoderPid(encoder);
        // The timeline's clock moves the picture every frame: once it stands still for a second,
        // the frame loop is waiting for the encoder; while it changes, the loop turns.
        Shot still = shot();
        auto stillSince = std::chrono::steady_clock::now();
        EXPECT_TRUE(waitUntil(
            [&] {
                const Shot next = shot();
                if (next.pixels.empty() || next.pixels != still.pixels) {
                    if (when == QuitWhile::Playing && !next.pixels.empty() && !still.pixels.empty())
                        return true;
                    still = next;
                    stillSince = std::chrono::steady_clock::now();
                }
                return when == QuitWhile::Waiting &&
                       std::chrono::steady_clock::now() - stillSince >= 1s;
            },
            30s))
            << (when == QuitWhile::Waiting ? "the player never waited for the encoder"
                                           : "the player never played");

        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(quit()) << "still running 10 s after the quit request\n" << output();
        const auto took = endedAt - start;

        EXPECT_EQ(player->exitCode(), 1) << output();
        EXPECT_NE(output().find("error: the encoder did not finish the video"), std::string::npos)
            << output();
        EXPECT_NE(encoderPid, 0);
        EXPECT_FALSE(testsupport::processGroupRunning(encoderPid))
            << "the encoder was left running";
        EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the FIFO folder was left behind";
        return took;
    }

    // Whether the player has ended; notes when that was first seen.
    bool playerEnded() {
        if (!player->waitFor(0ms))
            return false;
        if (endedAt == std::chrono::steady_clock::time_point())
            endedAt = std::chrono::steady_clock::now();
        return true;
    }

    // A 10 ms ESC tap; whether the player then ended.
    bool tapEscape() {
        return xdotool("windowfocus --sync " + std::to_string(window) +
                       " keydown Escape sleep 0.01 keyup Escape") &&
               waitUntil([&] { return playerEnded(); }, 10s);
    }

    pid_t encoderPid = 0;
    std::chrono::steady_clock::time_point endedAt;
};

} // namespace

TEST_F(StalledEncoderQuit, SigtermEndsTheWait) {
    const auto took = exportThenQuit([&] {
        kill(player->id(), SIGTERM);
        return waitUntil([&] { return playerEnded(); }, 10s);
    });
    EXPECT_LT(took, 2s);
}

// A tap far shorter than the exporter's look at the window: the latched press still counts.
TEST_F(StalledEncoderQuit, EscTapEndsTheWait) {
    EXPECT_LT(exportThenQuit([&] { return tapEscape(); }), 2s);
}

// ESC ends the loop before the pipe is full: closing the export then meets the stalled encoder
// and gives it up as a quit request does.
TEST_F(StalledEncoderQuit, EscTapWhilePlayingEndsTheCloseToo) {
    EXPECT_LT(exportThenQuit([&] { return tapEscape(); }, QuitWhile::Playing), 2s);
}
