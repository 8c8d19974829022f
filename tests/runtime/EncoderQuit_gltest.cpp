// The player exporting at a window while the viewer quits, or while the encoder dies. The first
// quit request (ESC or a signal) ends rendering and the player waits for the encoder to finish
// the video, however slowly it reads and however long it needs after its input; a second gives
// the export up at once, as 30 s in which the encoder takes nothing do. An encoder that exits
// ends the export by itself, whenever it does. Each such end is exit code 1 with its reason, the
// encoder ended and the FIFO folder removed.
#include "tests/runtime/EncoderStandIns.h"
#include "tests/runtime/ExportAtWindowTest.h"
#include "tests/support/Processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using testsupport::Shot;
using testsupport::waitUntil;

enum class Quit { Escape, Sigterm, Sighup };
// Where the frame loop is: standing in the wait for the encoder, or still turning.
enum class Loop { Waiting, Playing };

// The frames of an AVI stream that holds nothing but whole chunks, a "00db" and a "01wb" for
// each frame, up to its last byte; -1 for any other stream.
int wholeStreamFrames(const std::string& avi) {
    const std::size_t movi = avi.find("movi");
    if (movi == std::string::npos)
        return -1;
    std::size_t at = movi + 4;
    int frames = 0;
    for (bool video = true; at < avi.size(); video = !video) {
        if (at + 8 > avi.size() || avi.compare(at, 4, video ? "00db" : "01wb") != 0)
            return -1;
        std::uint32_t size = 0;
        std::memcpy(&size, avi.data() + at + 4, 4);
        at += 8 + size;
        frames += video ? 1 : 0;
    }
    return at == avi.size() && avi.size() > movi + 4 ? frames : -1;
}

class EncoderQuit : public testsupport::ExportAtWindowTest {
protected:
    // Starts an export of `width` pixels across into `encoder`, which writes its process id, and
    // waits for that; the FIFO folder is made in tmp(). Outside production mode unless asked.
    void startExport(const std::string& encoder, int width, bool prodMode = false) {
        std::filesystem::create_directories(tmp());
        nlohmann::json script = testsupport::sessionScript(width, width * 9 / 16, "quit test");
        script["prodMode"] = prodMode;
        // In production mode the show lasts long enough that only the export's end ends it.
        if (prodMode)
            script["duration"] = 600.0;
        testsupport::exportVideo(script, 30, encoder, "", out());
        launch(script, {}, {"TMPDIR=" + tmp().string()});
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitUntil([&] { return testsupport::writtenPid(encoder) != 0; }, 480s))
            << output();
        encoderPid = testsupport::writtenPid(encoder);
    }

    // Asks the player to quit; true when the request went out.
    bool quit(Quit how) {
        if (how != Quit::Escape)
            return kill(player->id(), how == Quit::Sigterm ? SIGTERM : SIGHUP) == 0;
        // A 10 ms tap, far shorter than a look at the window: the press is taken from its event.
        return xdotool("windowfocus --sync " + std::to_string(window) +
                       " keydown Escape sleep 0.01 keyup Escape");
    }

    // Waits up to `limit` for the player to end; how long it took, or nothing.
    std::optional<std::chrono::steady_clock::duration> endsWithin(std::chrono::seconds limit) {
        const auto start = std::chrono::steady_clock::now();
        if (!player->waitFor(limit))
            return std::nullopt;
        return std::chrono::steady_clock::now() - start;
    }

    // A second request ends the player; how long it took is printed. That the request, not the
    // stall rule, ended it is the reason on its error line, which the callers check: a bound on
    // the time would hold only on a machine that is not loaded.
    void secondRequestEnds(Quit how) {
        ASSERT_TRUE(quit(how));
        const auto took = endsWithin(60s);
        ASSERT_TRUE(took) << "still running 60 s after the second request\n" << output();
        std::printf("ended %lld ms after the second request\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(*took).count()));
    }

    // The error line of an export that ended early with `reason`.
    std::string incomplete(const std::string& reason) const {
        return "error: the video \"" + out() + "\" is incomplete: " + reason + "\n";
    }

    // What an export that ended early leaves: exit code 1 with the error line, no encoder, no
    // FIFO folder.
    void expectEnded(const std::string& line) {
        EXPECT_EQ(player->exitCode(), 1) << output();
        EXPECT_NE(output().find(line), std::string::npos) << output();
        EXPECT_FALSE(testsupport::processGroupRunning(encoderPid))
            << "the encoder was left running";
        EXPECT_FALSE(testsupport::fifoFolderLeft(tmp())) << "the FIFO folder was left behind";
    }

    // Waits until the frame loop is where `state` says: the timeline's clock moves the picture
    // every frame, so a picture still for a second means the loop waits.
    bool loopIs(Loop state) {
        Shot still = shot();
        auto stillSince = std::chrono::steady_clock::now();
        // The window stands still while the parts load: the loop waits only once it has played.
        bool played = false;
        return waitUntil(
            [&] {
                const Shot next = shot();
                if (next.pixels.empty() || next.pixels != still.pixels) {
                    const bool moved = !next.pixels.empty() && !still.pixels.empty();
                    if (state == Loop::Playing && moved)
                        return true;
                    played = played || moved;
                    still = next;
                    stillSince = std::chrono::steady_clock::now();
                }
                // A slow turn may also stand still for a while: the wait stands for good.
                return state == Loop::Waiting && played &&
                       std::chrono::steady_clock::now() - stillSince >= 3s;
            },
            480s);
    }

    bool saysItWaits() {
        return output().find("waiting for the encoder to finish") != std::string::npos;
    }
};

} // namespace

// An encoder that has stopped reading: the first request leaves the player waiting for it, the
// second gives it up at once; without a second, the stall rule does after 30 s.
TEST_F(EncoderQuit, StalledEncoderIsGivenUpAtTheSecondRequestOrAfterTheStall) {
    struct Case {
        const char* what;
        std::vector<Quit> quits;
        // Where the frame loop is at the first request: waiting for the encoder, or still
        // turning while the pipe's buffer takes the frames (small ones, so that it takes many),
        // when closing the export meets the stalled encoder.
        Loop loop;
    };
    const Case cases[] = {
        {"SIGTERM twice", {Quit::Sigterm, Quit::Sigterm}, Loop::Waiting},
        {"ESC twice", {Quit::Escape, Quit::Escape}, Loop::Waiting},
        {"ESC twice, the first while playing", {Quit::Escape, Quit::Escape}, Loop::Playing},
        {"ESC, then SIGTERM", {Quit::Escape, Quit::Sigterm}, Loop::Waiting},
        {"SIGTERM once: the stall", {Quit::Sigterm}, Loop::Waiting},
    };
    const std::string givenUp = "the export was given up at your request";
    const std::string stalled =
        "the encoder stalled: it took nothing and used no processor time for 30 s";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.path() / "tmp");
        const std::string encoder = testsupport::writeStalledEncoder(dir);
        std::filesystem::remove(encoder + ".pid");
        ASSERT_NO_FATAL_FAILURE(startExport(encoder, c.loop == Loop::Waiting ? 320 : 64));
        EXPECT_TRUE(loopIs(c.loop))
            << (c.loop == Loop::Waiting ? "the player never waited for the encoder"
                                        : "the player never played");

        ASSERT_TRUE(quit(c.quits[0]));
        // The encoder takes nothing, so nothing can end the wait but a request or the stall.
        EXPECT_TRUE(waitUntil([&] { return saysItWaits(); }, 240s)) << output();
        std::this_thread::sleep_for(1s);
        EXPECT_FALSE(player->waitFor(0ms)) << "the first request gave the encoder up\n" << output();
        if (c.quits.size() > 1) {
            ASSERT_NO_FATAL_FAILURE(secondRequestEnds(c.quits[1]));
        } else {
            ASSERT_TRUE(endsWithin(180s)) << "the stall did not end the export\n" << output();
        }
        expectEnded(incomplete(c.quits.size() > 1 ? givenUp : stalled));
        TearDown();
    }
}

// An encoder that reads with pauses longer than a second and needs seconds after its input: a
// single request lets it finish a whole stream (exit code 0); a second gives it up at once.
TEST_F(EncoderQuit, PausingEncoderFinishesAfterOneRequest) {
    struct Case {
        const char* what;
        std::vector<Quit> quits;
    };
    const Case cases[] = {
        {"ESC", {Quit::Escape}},
        {"SIGTERM", {Quit::Sigterm}},
        {"ESC twice", {Quit::Escape, Quit::Escape}},
        {"SIGTERM twice", {Quit::Sigterm, Quit::Sigterm}},
        // The terminal that runs the export has gone.
        {"SIGHUP", {Quit::Sighup}},
        {"SIGHUP twice", {Quit::Sighup, Quit::Sighup}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.path() / "tmp");
        std::filesystem::remove(out());
        std::filesystem::remove(out() + ".part");
        const std::string encoder = testsupport::writePausingEncoder(dir);
        std::filesystem::remove(encoder + ".pid");
        ASSERT_NO_FATAL_FAILURE(startExport(encoder, 64));
        // Frames flow once the encoder has taken a second piece.
        ASSERT_TRUE(waitUntil(
            [&] {
                std::error_code ec;
                return std::filesystem::file_size(out() + ".part", ec) > 262144 && !ec;
            },
            480s))
            << output();

        ASSERT_TRUE(quit(c.quits[0]));
        if (c.quits.size() > 1) {
            std::this_thread::sleep_for(500ms);
            ASSERT_NO_FATAL_FAILURE(secondRequestEnds(c.quits[1]));
            expectEnded(incomplete("the export was given up at your request"));
        } else {
            // The pipe's buffer holds up to 2 MiB: about 12 s of reading, then 3 s to finish.
            ASSERT_TRUE(endsWithin(180s)) << "still running 180 s after the request\n" << output();
            EXPECT_EQ(player->exitCode(), 0) << output();
            EXPECT_EQ(output().find("error"), std::string::npos) << output();
            EXPECT_NE(output().find("waiting for the encoder to finish"), std::string::npos)
                << output();
            // The file appears when the encoder has finished: the player waited for it.
            EXPECT_GT(wholeStreamFrames(testsupport::slurp(out())), 0)
                << "not a whole stream: " << std::filesystem::exists(out());
            EXPECT_FALSE(testsupport::processGroupRunning(encoderPid));
            EXPECT_FALSE(testsupport::fifoFolderLeft(tmp())) << "the FIFO folder was left behind";
        }
        TearDown();
    }
}

// ESC typed into a debug-interface text field leaves the field; also while the frame loop
// stands in the wait for the encoder, it is no quit request.
TEST_F(EncoderQuit, EscapeInATextFieldIsNoQuitRequest) {
    // Reads everything until <path>.stop exists, then nothing more.
    const std::string encoder =
        testsupport::writeExecutable(dir, "gated-encoder.sh",
                                     "#!/bin/sh\n"
                                     "exec 3<\"$2\"\n"
                                     "echo $$ > \"$0.pid.part\"\n"
                                     "mv \"$0.pid.part\" \"$0.pid\"\n"
                                     "while [ ! -e \"$0.stop\" ]; do\n"
                                     "  dd bs=1048576 count=1 <&3 >/dev/null 2>&1\n"
                                     "done\n"
                                     "sleep 1000 >/dev/null 2>&1\n");
    ASSERT_NO_FATAL_FAILURE(startExport(encoder, 640));

    // The timeline window's "duration" field, at the bottom of the 640x360 window: once it has
    // the keyboard, its text is shown selected.
    auto field = [&] {
        const Shot s = shot();
        std::vector<std::uint32_t> pixels;
        for (int y = 335; y < 350 && y < s.height; ++y)
            for (int x = 10; x < 300 && x < s.width; ++x)
                pixels.push_back(s.at(x, y));
        return pixels;
    };
    const auto idle = field();
    ASSERT_TRUE(waitUntil(
        [&] { return click(100, 342) && waitUntil([&] { return field() != idle; }, 20s); }, 240s))
        << "the field never took the keyboard\n"
        << output();

    // The encoder stops reading: the frame loop comes to stand in the wait for it.
    std::ofstream(encoder + ".stop").put('\n');
    ASSERT_TRUE(loopIs(Loop::Waiting)) << "the player never waited for the encoder";
    // Held, as a viewer presses it, over several looks at the window.
    ASSERT_TRUE(xdotool("windowfocus --sync " + std::to_string(window) +
                        " keydown Escape sleep 0.3 keyup Escape"));
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(player->waitFor(0ms)) << "ESC in the text field ended the export\n" << output();
    EXPECT_EQ(output().find("waiting for the encoder to finish"), std::string::npos) << output();

    // Two signals still give it up.
    kill(player->id(), SIGTERM);
    std::this_thread::sleep_for(500ms);
    kill(player->id(), SIGTERM);
    ASSERT_TRUE(endsWithin(60s)) << output();
    expectEnded(incomplete("the export was given up at your request"));
}

// An encoder that dies ends the export by itself, wherever the player is: before the FIFO's
// connection, while the frame loop turns (in production mode too), or while the player waits for
// the video to be finished. The player stops, says how the encoder ended under the encoder's own
// message, and exits with code 1.
TEST_F(EncoderQuit, EncoderThatEndsEndsTheExportByItself) {
    // What the test does once the encoder has written its process id: nothing, kill it once it
    // has taken ten frames, or ask the player once to quit and then let the encoder exit.
    enum class Act { Nothing, KillAfterTenFrames, QuitThenExit };
    struct Case {
        const char* what;
        // The stand-in's shell script, after it has written its process id; $out is the output
        // file, and its input is opened as descriptor 3 where the body says so.
        const char* body;
        // What the encoder says on standard error before it ends, if anything.
        const char* says;
        int width;
        bool prodMode;
        Act act;
        // The error line, from the output file and the encoder's path.
        std::function<std::string(const std::string& encoder)> line;
    };
    const char* reads =
        "while :; do\n"
        "  n=$(dd bs=65536 count=1 <&3 2>/dev/null | tee -a \"$out.part\" | wc -c)\n"
        "  [ \"$n\" -eq 0 ] && exit 0\n"
        "done\n";
    const std::string readingBody = std::string("exec 3<\"$2\"\n") + reads;
    const Case cases[] = {
        {"exits before it opens its input",
         "echo \"$out: No such file or directory\" >&2\nexit 1\n", "No such file or directory", 64,
         false, Act::Nothing,
         [&](const std::string& encoder) {
             return "error: the video export to \"" + out() + "\" could not start: the encoder \"" +
                    encoder + "\" exited with code 1 before it opened its input\n";
         }},
        {"exits at once after the header, as with a codec it does not know",
         "exec 3<\"$2\"\nhead -c 348 <&3 >/dev/null\n"
         "echo \"Unknown encoder 'nosuchcodec'\" >&2\nexit 1\n",
         "Unknown encoder", 64, false, Act::Nothing,
         [&](const std::string&) {
             return incomplete("the encoder exited with code 1 before the end of the stream");
         }},
        {"killed mid-export", readingBody.c_str(), nullptr, 64, false, Act::KillAfterTenFrames,
         [&](const std::string&) {
             return incomplete(
                 "the encoder was ended by signal 9 (Killed) before the end of the stream");
         }},
        {"killed mid-export, production mode", readingBody.c_str(), nullptr, 64, true,
         Act::KillAfterTenFrames,
         [&](const std::string&) {
             return incomplete(
                 "the encoder was ended by signal 9 (Killed) before the end of the stream");
         }},
        {"exits while the player waits for it to finish",
         "exec 3<\"$2\"\nhead -c 348 <&3 >/dev/null\n"
         "while [ ! -e \"$0.stop\" ]; do sleep 0.2; done\nexit 3\n",
         nullptr, 320, false, Act::QuitThenExit,
         [&](const std::string&) {
             return incomplete("the encoder exited with code 3 before the end of the stream");
         }},
    };
    // A frame of 64x36 pixels with its sound, as the stream carries it at 30 frames a second.
    const std::uintmax_t frameBytes = 16 + 64 * 36 * 3 + 1470 * 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tmp());
        std::filesystem::remove(out() + ".part");
        const std::string encoder =
            testsupport::writeExecutable(dir, "ending-encoder.sh",
                                         std::string("#!/bin/sh\n"
                                                     "for a; do out=$a; done\n"
                                                     "echo $$ > \"$0.pid.part\"\n"
                                                     "mv \"$0.pid.part\" \"$0.pid\"\n") +
                                             c.body);
        std::filesystem::remove(encoder + ".pid");
        std::filesystem::remove(encoder + ".stop");
        ASSERT_NO_FATAL_FAILURE(startExport(encoder, c.width, c.prodMode));

        if (c.act == Act::KillAfterTenFrames) {
            ASSERT_TRUE(waitUntil(
                [&] {
                    std::error_code ec;
                    return std::filesystem::file_size(out() + ".part", ec) > 10 * frameBytes && !ec;
                },
                480s))
                << output();
            ASSERT_EQ(kill(encoderPid, SIGKILL), 0);
        } else if (c.act == Act::QuitThenExit) {
            EXPECT_TRUE(loopIs(Loop::Waiting)) << "the player never waited for the encoder";
            ASSERT_TRUE(quit(Quit::Escape));
            EXPECT_TRUE(waitUntil([&] { return saysItWaits(); }, 240s)) << output();
            std::ofstream(encoder + ".stop").put('\n');
        }
        // Nothing but the encoder's end can end the player: no quit request is left to come.
        ASSERT_TRUE(endsWithin(480s)) << "the player went on without its encoder\n" << output();
        expectEnded(c.line(encoder));
        const std::string err = testsupport::slurp(dir.file("stderr.txt"));
        if (c.says) {
            // The encoder's own message stays above the player's.
            EXPECT_LT(err.find(c.says), err.find("error: the video")) << err;
        }
        if (c.act != Act::QuitThenExit) {
            EXPECT_EQ(output().find("waiting for the encoder to finish"), std::string::npos)
                << "the player waited for an encoder that had ended\n"
                << output();
        }
        TearDown();
    }
}
