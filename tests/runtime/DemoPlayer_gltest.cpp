// The player end to end: the demoplayer executable run on scripts derived from the sample
// production, under the test's X display, each run bounded by a time-out.
#include "runtime/sync/Rocket.h"
#include "tests/runtime/PlayerFiles.h"
#include "tests/runtime/sync/FakeEditor.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;

using testsupport::exportVideo;
using testsupport::losslessParams;
using testsupport::meanLevel;
using testsupport::PlayerRun;
using testsupport::runPlayer;
using testsupport::slurp;
using testsupport::trackFile;
using testsupport::TrackKey;
using testsupport::videoFrames;
using testsupport::writeCopyEncoder;

// A short production-mode script at 320x180 that reads the sample production's files.
json baseScript() {
    return testsupport::smallProductionScript(1.0, 320, 180);
}

PlayerRun runScript(const testsupport::TempDir& dir, const json& script) {
    return runPlayer(dir, dir.write("script.json", script.dump(2)));
}

} // namespace

TEST(DemoPlayer, ProductionModeEndsWithExitCodeZero) {
    for (double duration : {1.0, 0.0}) {
        testsupport::TempDir dir;
        json script = baseScript();
        script["duration"] = duration;
        PlayerRun run = runScript(dir, script);
        EXPECT_EQ(run.code, 0) << duration << "\n" << run.out << run.err;
        EXPECT_NE(run.out.find("load timeline...\nload rocket...\nload bass.dll.."),
                  std::string::npos);
        EXPECT_NE(run.out.find("init common stuff..."), std::string::npos);
        EXPECT_NE(run.out.find("renderer: "), std::string::npos);
        // The loading text comes before the first part.
        EXPECT_TRUE(std::regex_search(
            run.out, std::regex("\nloading screens for z4ovid\n[.,*']{120}\nstarfield\n")))
            << run.out;
    }
}

TEST(DemoPlayer, FailedStartUpsExitWithCodeOneAndTheirMessage) {
    struct Case {
        const char* what;
        std::function<std::string(const testsupport::TempDir&)> script;
        const char* message;
    };
    const Case cases[] = {
        {"missing script", [](auto& d) { return d.file("absent.json"); },
         "exception! unable to load demo script!"},
        {"broken JSON", [](auto& d) { return d.write("s.json", "{\"prodMode\": tru"); },
         "exception! [json.exception.parse_error"},
        {"missing key",
         [](auto& d) {
             json s = baseScript();
             s["window"].erase("caption");
             return d.write("s.json", s.dump());
         },
         "exception! [json.exception.type_error.302] type must be string, but is null"},
        {"missing dynamic-resolution shader",
         [](auto& d) {
             json s = baseScript();
             s["dynamicResoultion"]["fragmentShader"] = "shaders/absent.frag";
             return d.write("s.json", s.dump());
         },
         "shaders/absent.frag"},
        {"frame rate of 0",
         [](auto& d) {
             json s = baseScript();
             s["videoExport"]["targetFPS"] = 0;
             return d.write("s.json", s.dump());
         },
         "exception! \"videoExport\".\"targetFPS\" must be a positive frame rate"},
        {"parts section list",
         [](auto& d) {
             json s = baseScript();
             s["demoparts"] = json::array();
             return d.write("s.json", s.dump());
         },
         "s.json\": key \"demoparts\" is not an object"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        PlayerRun run = runPlayer(dir, c.script(dir));
        EXPECT_EQ(run.code, 1) << c.what << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << "\n" << run.err;
    }
}

// A start-up that fails in GLFW says why in GLFW's own words on the line that reports it, and
// only there: the error line that GLFW's error output would print is not printed as well.
TEST(DemoPlayer, StartUpFailuresInGlfwCarryItsReason) {
    struct Case {
        const char* what;
        const char* environment;
        bool autostart;
        std::string line;
        std::string reason;
    };
    // Mesa that offers no more than OpenGL 3.3 cannot make the 4.5 core context.
    const Case cases[] = {
        {"no DISPLAY", "-u DISPLAY", true, "error: GLFW cannot be initialised",
         "X11: The DISPLAY environment variable is missing"},
        {"no X server at DISPLAY", "DISPLAY=:9999", true, "error: GLFW cannot be initialised",
         "X11: Failed to open display :9999"},
        {"no 4.5 context for the window", "MESA_GL_VERSION_OVERRIDE=3.3", true,
         "error: the window cannot be opened", "GLX: Failed to create context"},
        {"no 4.5 context for the setup dialog", "MESA_GL_VERSION_OVERRIDE=3.3", false,
         "setup: the dialog window cannot be opened", "GLX: Failed to create context"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        json script = baseScript();
        script["window"]["autostart"] = c.autostart;
        PlayerRun run = runPlayer(dir, dir.write("s.json", script.dump()), c.environment);
        EXPECT_EQ(run.code, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(c.line + ": " + c.reason), std::string::npos) << run.err;
        const std::string all = run.out + run.err;
        const std::size_t first = all.find(c.reason);
        EXPECT_EQ(first, all.rfind(c.reason)) << "the reason is told more than once\n" << all;
    }
}

// An export that does not reach its file ends with exit code 1 and says so, instead of
// rendering the show into nothing and ending as if it had been exported.
TEST(DemoPlayer, AnExportThatFailsEndsWithCodeOne) {
    struct Case {
        const char* what;
        const char* encoder; // shell script body; $2 is the FIFO
        const char* message;
    };
    const Case cases[] = {
        {"encoder that cannot start", nullptr, "could not start"},
        {"encoder that stops reading", "head -c 200000 \"$2\" >/dev/null\nexit 0\n",
         "is incomplete: the encoder exited with code 0 before the end of the stream"},
        {"encoder that fails", "cat \"$2\" >/dev/null\nexit 1\n",
         "is incomplete: the encoder exited with code 1\n"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        std::string encoder = dir.file("absent-encoder");
        if (c.encoder) {
            encoder = dir.write("encoder.sh", std::string("#!/bin/sh\n") + c.encoder);
            std::filesystem::permissions(encoder, std::filesystem::perms::owner_all);
        }
        json script = baseScript();
        exportVideo(script, 10, encoder, "", dir.file("show.avi"));
        PlayerRun run = runScript(dir, script);
        EXPECT_EQ(run.code, 1) << c.what << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find("show.avi"), std::string::npos) << c.what << "\n" << run.err;
    }
}

TEST(DemoPlayer, ExportsEveryFrameUpToTheDurationWithTheSoundtrack) {
    struct Case {
        int fps;
        double duration;
        int frames;
    };
    // Frames at 0, 1/fps, ... up to the duration itself when it falls on a step.
    const Case cases[] = {{10, 2.0, 21}, {30, 1.01, 31}};
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        json script = baseScript();
        script["duration"] = c.duration;
        exportVideo(script, c.fps, "ffmpeg", losslessParams, dir.file("out.mkv"));
        PlayerRun run = runScript(dir, script);
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        std::string probe = dir.file("probe.txt");
        std::string command = "ffprobe -v error -count_frames -show_entries "
                              "stream=codec_type,nb_read_frames,width,height,sample_rate -of "
                              "compact '" +
                              dir.file("out.mkv") + "' > '" + probe + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string streams = slurp(probe);
        EXPECT_NE(streams.find("codec_type=video|width=320|height=180|nb_read_frames=" +
                               std::to_string(c.frames) + "\n"),
                  std::string::npos)
            << streams;
        // Every frame, the last ones too, brought its share of the soundtrack.
        std::size_t rateAt = streams.find("codec_type=audio|sample_rate=");
        ASSERT_NE(rateAt, std::string::npos) << streams;
        int rate = std::stoi(streams.substr(rateAt + 29));
        std::string sound = dir.file("sound.raw");
        command = "ffmpeg -loglevel error -i '" + dir.file("out.mkv") + "' -map 0:a -f s16le '" +
                  sound + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(slurp(sound).size(),
                  static_cast<std::size_t>(c.frames) * ((rate + c.fps - 1) / c.fps) * 4)
            << rate;
    }
}

namespace {

// A sync editor that seeks the player backwards twice, then goes away, which resumes playback.
// Whether the player greeted it.
bool seekBackwards(synctest::FakeEditor& editor) {
    const bool greeted = editor.handshake() == "hello, synctracker!";
    if (greeted) {
        for (std::uint32_t row : {24u, 8u, 0u}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            editor.send(synctest::bytes({3}) + synctest::be32(row));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    editor.closeLink();
    return greeted;
}

} // namespace

TEST(DemoPlayer, SurvivesTimeMovingBackwards) {
    testsupport::TempDir dir;
    synctest::FakeEditor editor;
    ASSERT_TRUE(editor.listening());
    // The player connects early in its start-up, which a loaded machine can make take minutes.
    editor.serve("hello, demo!", false, std::chrono::seconds(240));
    std::future<bool> greeted =
        std::async(std::launch::async, [&] { return seekBackwards(editor); });
    json script = baseScript();
    script["duration"] = 2.0;
    script["rocket"]["remote"] = true;
    script["rocket"]["remoteServer"] = editor.address();
    PlayerRun run = runScript(dir, script);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(greeted.get());
}

// With "remote" on and no editor to be had, or one that goes away, the player says so on
// standard error, once, and plays the whole show on.
TEST(DemoPlayer, SaysWhenTheEditorIsNotThereAndPlaysOn) {
    struct Case {
        const char* what;
        bool listening; // an editor that greets the player, then closes the link
        std::string message;
    };
    const Case cases[] = {
        {"nothing listening", false,
         " (Connection refused); playing the track files in \"tracks\", not retrying"},
        {"editor goes away", true,
         " (it closed the link); playing on with the keys it sent, other tracks from the track "
         "files in \"tracks\"; no reconnection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        auto editor = std::make_unique<synctest::FakeEditor>();
        ASSERT_TRUE(editor->listening());
        const std::string address = editor->address();
        std::future<void> closed;
        if (c.listening) {
            editor->serve("hello, demo!", false, std::chrono::seconds(240));
            closed = std::async(std::launch::async, [&] {
                editor->handshake();
                editor->closeLink();
            });
        } else {
            editor.reset(); // nothing listens on that port any more
        }
        json script = baseScript();
        script["rocket"]["remote"] = true;
        script["rocket"]["remoteServer"] = address;
        const int fps = 10;
        exportVideo(script, fps, writeCopyEncoder(dir), "", dir.file("show.avi"));
        PlayerRun run = runScript(dir, script);
        if (closed.valid())
            closed.get();
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        const std::string line =
            std::string(c.listening ? "sync: lost the editor at " : "sync: no editor at ") +
            address + c.message + "\n";
        EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("sync: "), run.err.rfind("sync: ")) << "said once\n" << run.err;
        // Every frame up to the duration. Without an editor the picture is lit: the tracks came
        // from the files (with none, every track reads 0 and the picture is black).
        const std::vector<std::string> frames = videoFrames(slurp(dir.file("show.avi")));
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(fps) + 1);
        if (!c.listening) {
            EXPECT_GT(meanLevel(frames.back()), 8.0);
        }
    }
}

namespace {

double meanDifference(const std::string& a, const std::string& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        sum +=
            std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i])));
    return a.empty() ? 0.0 : sum / a.size();
}

} // namespace

// The whole sample production exported small: its "main#part" track stays in each part for a
// few seconds, and each part's frames must be lit, move, and look unlike the other parts'.
TEST(DemoPlayer, EveryPartOfTheSampleProductionDrawsItsOwnPicture) {
    testsupport::TempDir dir;
    json script = baseScript();
    const int fps = 4;
    script["duration"] = 40.0;
    script["window"]["width"] = 160;
    script["window"]["height"] = 90;
    exportVideo(script, fps, writeCopyEncoder(dir), "", dir.file("show.avi"));
    PlayerRun run = runScript(dir, script);
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    std::vector<std::string> frames = videoFrames(slurp(dir.file("show.avi")));
    ASSERT_EQ(frames.size(), 40u * fps + 1);

    struct Window {
        const char* part;
        double from, to;
    };
    const Window windows[] = {{"starfield", 0, 5},    {"zq47video", 5, 8}, {"rings", 8, 14},
                              {"amigafield", 14, 17}, {"freedir", 17, 20}, {"metaballs", 20, 26},
                              {"twister", 26, 32},    {"greets", 32, 40}};
    std::vector<std::string> typical;
    for (const Window& w : windows) {
        std::size_t first = static_cast<std::size_t>((w.from + 0.5) * fps);
        std::size_t last = static_cast<std::size_t>((w.to - 0.5) * fps);
        for (std::size_t i = first; i <= last; ++i)
            EXPECT_GT(meanLevel(frames[i]), 8.0) << w.part << " frame " << i << " is black";
        EXPECT_GT(meanDifference(frames[first], frames[last]), 1.0) << w.part << " stands still";
        typical.push_back(frames[(first + last) / 2]);
    }
    for (std::size_t a = 0; a < typical.size(); ++a)
        for (std::size_t b = a + 1; b < typical.size(); ++b)
            EXPECT_GT(meanDifference(typical[a], typical[b]), 4.0)
                << windows[a].part << " looks like " << windows[b].part;
}

// The video part decodes on a thread of its own, yet each exported frame shows the video frame
// of its time: two exports of the same script agree frame for frame. The sample's tracks, with
// the video part from the start and its position playing on from a new place every half second:
// 3 s into the clip (a seek from the first frame), back to 0.5 s, on to 5 s and back to 2 s.
TEST(DemoPlayer, TwoExportsAgreeInTheVideoPart) {
    testsupport::TempDir tracks;
    testsupport::copySampleTracks(tracks);
    const sync::Rocket names(120.0f, 8.0f); // 16 rows a second, as the sample's
    tracks.write(names.trackFileName("main#part"), trackFile({{0, 2.0f, 0}}));
    // Row, value, interpolation: each jump lands on a row of its own and plays on linearly.
    const std::vector<TrackKey> position = {{0, 3.0f, 1},     {8, 3.5f, 0},    {9, 0.5f, 1},
                                            {16, 0.9375f, 0}, {17, 5.0f, 1},   {24, 5.4375f, 0},
                                            {25, 2.0f, 1},    {32, 2.4375f, 0}};
    tracks.write(names.trackFileName("video#pos"), trackFile(position));
    const int fps = 16;
    const double duration = 2.0;
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < 2; ++i) {
        testsupport::TempDir dir;
        json script = baseScript();
        script["duration"] = duration;
        script["window"]["width"] = 160;
        script["window"]["height"] = 90;
        script["rocket"]["tracksPath"] = tracks.path().string();
        exportVideo(script, fps, writeCopyEncoder(dir), "", dir.file("show.avi"));
        PlayerRun run = runScript(dir, script);
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        runs.push_back(videoFrames(slurp(dir.file("show.avi"))));
        ASSERT_EQ(runs.back().size(), static_cast<std::size_t>(duration * fps) + 1);
    }
    for (std::size_t i = 0; i < runs[0].size(); ++i)
        EXPECT_TRUE(runs[0][i] == runs[1][i]) << "frame " << i << " differs";
}

TEST(DemoPlayer, APartThatFailsToStartEndsTheRunAfterTheEarlierParts) {
    testsupport::TempDir dir;
    json script = baseScript();
    script["demoparts"]["rings"]["mainFrag"] = "shaders/absent.frag";
    PlayerRun run = runScript(dir, script);
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("\nstarfield\namigafield\nrings\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("freedir"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("exception! "), std::string::npos) << run.err;
}
