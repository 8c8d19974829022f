// The video part in real-time playback at a real window: the demoplayer executable plays the
// sample production with the video part held on screen and its clip looping, and a capture of
// the window at 25 pictures a second is looked at for black ones.
#include "runtime/sync/Rocket.h"
#include "tests/runtime/PlayerWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

using testsupport::Shot;
using testsupport::trackFile;
using testsupport::TrackKey;
using testsupport::waitUntil;

constexpr int kWidth = 640;
constexpr int kHeight = 360;
// Captured pictures are shrunk to this size, grey, one byte a pixel.
constexpr int kCaptureWidth = 80;
constexpr int kCaptureHeight = 45;
// The clip's pictures through the copy stage and the tail average 80 to 140; a blank video
// texture gives 2 or so.
constexpr double kBlack = 20.0;

double meanLevel(const Shot& shot) {
    double sum = 0.0;
    for (std::uint32_t p : shot.pixels)
        sum += ((p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff)) / 3.0;
    return shot.pixels.empty() ? 0.0 : sum / double(shot.pixels.size());
}

// The clip loops every 1.5 s: its position plays from 0.45 s (between two of its key frames,
// so each loop decodes a run of frames before its first picture) to 1.89 s, then jumps back.
std::vector<TrackKey> loopingPosition(int loops) {
    constexpr std::uint32_t rowsPerLoop = 24; // 16 rows a second
    std::vector<TrackKey> keys;
    for (int i = 0; i < loops; ++i) {
        const std::uint32_t row = std::uint32_t(i) * rowsPerLoop;
        keys.push_back({row, 0.45f, 1});
        keys.push_back({row + rowsPerLoop - 1, 0.45f + (rowsPerLoop - 1) / 16.0f, 0});
    }
    return keys;
}

class VideoPlayback : public testsupport::PlayerWindowTest {
protected:
    // The window's pictures for `seconds`, 25 a second, shrunk and grey; one mean level each.
    std::vector<double> capture(int seconds) {
        const std::string file = dir.file("capture.gray");
        const std::string command =
            "timeout " + std::to_string(seconds + 60) +
            " ffmpeg -hide_banner -loglevel error -y -f x11grab -framerate 25 -window_id " +
            std::to_string(window) + " -i " + x.display + " -t " + std::to_string(seconds) +
            " -vf scale=" + std::to_string(kCaptureWidth) + ":" + std::to_string(kCaptureHeight) +
            ":flags=area,format=gray -f rawvideo '" + file + "' </dev/null >'" +
            dir.file("ffmpeg.txt") + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << slurp(dir.file("ffmpeg.txt"));
        const std::string bytes = slurp(file);
        constexpr std::size_t size = std::size_t(kCaptureWidth) * kCaptureHeight;
        std::vector<double> levels;
        for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
            double sum = 0.0;
            for (std::size_t i = 0; i < size; ++i)
                sum += static_cast<unsigned char>(bytes[at + i]);
            levels.push_back(sum / double(size));
        }
        return levels;
    }

    static std::string slurp(const std::string& path) { return testsupport::slurp(path); }
};

} // namespace

// Every loop of the clip is a seek back in the video; the picture of the new position may come
// a frame or two later, and until then the last one stays on screen: a frame that showed the
// video texture blank while the seek's pictures were decoded would be black here.
TEST_F(VideoPlayback, ALoopingClipNeverShowsABlackPicture) {
    testsupport::TempDir tracks;
    testsupport::copySampleTracks(tracks);
    const sync::Rocket names(120.0f, 8.0f);
    tracks.write(names.trackFileName("main#part"), trackFile({{0, 2.0f, 0}}));
    tracks.write(names.trackFileName("video#pos"), trackFile(loopingPosition(200)));

    nlohmann::json script = testsupport::sessionScript(kWidth, kHeight, "video playback test");
    // No timeline window over the picture; the run is ended by the test long before this.
    script["prodMode"] = true;
    script["duration"] = 300.0;
    script["rocket"]["tracksPath"] = tracks.path().string();
    ASSERT_NO_FATAL_FAILURE(launch(script));
    ASSERT_TRUE(waitUntil([&] { return meanLevel(shot()) > kBlack; }, 240s))
        << "the video never showed\n"
        << output();

    // Twelve seconds of the show's clock, which runs in real time: eight loops.
    // On a loaded machine the grab falls behind its 25 a second: five a second still look at
    // each loop several times.
    const std::vector<double> levels = capture(12);
    ASSERT_GE(levels.size(), 60u) << slurp(dir.file("ffmpeg.txt"));
    int black = 0;
    double lowest = 255.0;
    for (double level : levels) {
        black += level < kBlack;
        lowest = std::min(lowest, level);
    }
    EXPECT_EQ(black, 0) << "of " << levels.size() << " pictures; the darkest has a mean level of "
                        << lowest << "\n"
                        << output();
    EXPECT_FALSE(player->waitFor(0ms)) << "the player ended during the capture\n" << output();
}
