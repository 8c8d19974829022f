// When the X server goes away under a running export, the player says so in one line of its own
// (not Xlib's), finishes the video with the frames it has, leaves no encoder and no FIFO folder
// behind, and exits with code 1.
#include "tests/runtime/ExportAtWindowTest.h"
#include "tests/support/Processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace std::chrono_literals;

using testsupport::waitUntil;

class LostDisplay : public testsupport::ExportAtWindowTest {};

} // namespace

TEST_F(LostDisplay, TheVideoIsFinishedAndNothingIsLeft) {
    std::filesystem::create_directories(tmp());
    const std::string out = dir.file("out.mkv");
    nlohmann::json script = testsupport::sessionScript(64, 36, "lost display test");
    testsupport::exportVideo(script, 30, "ffmpeg", testsupport::losslessParams, out);
    ASSERT_NO_FATAL_FAILURE(launch(script, {}, {"TMPDIR=" + tmp().string()}));
    // Frames flow once the encoder has written some of the file.
    ASSERT_TRUE(waitUntil(
        [&] {
            std::error_code ec;
            return std::filesystem::file_size(out, ec) > 20000 && !ec;
        },
        testsupport::timeLeft()))
        << output();
    const std::string display = x.display;

    x.end();
    ASSERT_TRUE(player->waitFor(testsupport::timeLeft()))
        << "still running after the display went\n"
        << output();
    EXPECT_EQ(player->exitCode(), 1) << output();
    const std::string err = testsupport::slurp(dir.file("stderr.txt"));
    const std::string line = "error: the display \"" + display + "\" was lost: the video \"" + out +
                             "\" was finished with the frames rendered before\n";
    EXPECT_TRUE(err.size() >= line.size() && err.find(line) == err.size() - line.size())
        << "not the one last line: " << line << "in:\n"
        << err;
    EXPECT_EQ(err.find("XIO"), std::string::npos) << err;
    EXPECT_TRUE(
        waitUntil([&] { return testsupport::processesMentioning(tmp().string()).empty(); }, 30s))
        << "the encoder was left running";
    EXPECT_FALSE(testsupport::fifoFolderLeft(tmp())) << "the FIFO folder was left behind";

    const std::string probe = dir.file("probe.txt");
    const int status = std::system(("ffprobe -v error -count_frames -select_streams v:0 "
                                    "-show_entries stream=nb_read_frames -of csv=p=0 '" +
                                    out + "' > '" + probe + "' 2>&1")
                                       .c_str());
    const std::string frames = testsupport::slurp(probe);
    EXPECT_EQ(status, 0) << frames;
    EXPECT_GT(std::atoi(frames.c_str()), 0) << frames;
}
