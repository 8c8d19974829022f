#include "runtime/VideoExporter.h"

#include "runtime/ImmediateQuit.h"
#include "tests/runtime/PlayerFiles.h"
#include "tests/support/Processes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpDirOverride.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::TempDir;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::uint32_t le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
           static_cast<std::uint8_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// Writes an executable shell script into the folder and returns its path.
std::string writeScript(const TempDir& dir, const std::string& name, const std::string& body) {
    const std::string path = dir.write(name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// A stand-in encoder: records its arguments one per line in <out>.args and the mode of the
// FIFO's folder in <out>.mode, then copies the FIFO
// named after -i into the output file (its last argument).
std::string copyingEncoder(const TempDir& dir) {
    return writeScript(dir, "encoder.sh",
                       "for a; do last=$a; done\n"
                       "printf '%s\\n' \"$@\" > \"$last.args\"\n"
                       "stat -c %a \"$(dirname \"$2\")\" > \"$last.mode\"\n"
                       "cat \"$2\" > \"$last\"\n");
}

// No child of this test process is left, running or as a zombie.
void expectNoChildLeft() {
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace

TEST(VideoExporter, HeaderDeclaresSizeRatesAndDerivedSizes) {
    struct Case {
        int width, height, fps, rate;
        std::uint32_t usPerFrame;
    };
    const Case cases[] = {{1920, 1080, 60, 44100, 16666}, {64, 36, 30, 48000, 33333}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::string out = dir.file("out.avi");
        {
            VideoExporter exporter;
            ASSERT_TRUE(exporter.open(copyingEncoder(dir).c_str(), "", out.c_str(), true, c.width,
                                      c.height, c.fps, c.rate));
            // A stream without a chunk would be no video: its encoder would be ended unread.
            const std::vector<short> sound(4 * 2, 0);
            EXPECT_EQ(exporter.writeAudioChunk(sound.data(), sound.size() * sizeof(short)), 0);
            exporter.close();
        }
        const std::string b = readFile(out);
        ASSERT_EQ(b.size(), 348u + 8 + 16) << c.fps << " fps";
        SCOPED_TRACE(std::to_string(c.fps) + " fps");

        // Fixed text and sizes of the list structure.
        const std::pair<std::size_t, const char*> ids[] = {
            {0, "RIFF"},   {8, "AVI "},   {12, "LIST"},  {20, "hdrl"},  {24, "avih"},
            {88, "LIST"},  {96, "strl"},  {100, "strh"}, {108, "vids"}, {112, "DIB "},
            {164, "strf"}, {212, "JUNK"}, {224, "LIST"}, {232, "strl"}, {236, "strh"},
            {244, "auds"}, {300, "strf"}, {324, "JUNK"}, {336, "LIST"}, {344, "movi"}};
        for (auto [at, id] : ids) {
            EXPECT_EQ(b.substr(at, 4), id) << "offset " << at;
        }
        const std::pair<std::size_t, std::uint32_t> words[] = {
            {4, 0},
            {16, 316},
            {28, 56},
            {36, 0},
            {44, 0x110},
            {48, 0},
            {56, 2},
            {92, 128},
            {104, 56},
            {128, 1},
            {148, ~0u},
            {168, 40},
            {172, 40},
            {216, 4},
            {220, 0},
            {228, 104},
            {240, 56},
            {248, 0},
            {264, 4},
            {284, ~0u},
            {288, 4},
            {304, 16},
            {328, 4},
            {340, 0},
            // The values derived from size, frame rate and sample rate.
            {32, c.usPerFrame},
            {64, std::uint32_t(c.width)},
            {68, std::uint32_t(c.height)},
            {132, std::uint32_t(c.fps)},
            {176, std::uint32_t(c.width)},
            {180, std::uint32_t(c.height)},
            {192, std::uint32_t(c.width * c.height * 3)},
            {268, std::uint32_t(c.rate * 4)},
            {312, std::uint32_t(c.rate)},
            {316, std::uint32_t(c.rate * 4)}};
        for (auto [at, value] : words) {
            EXPECT_EQ(le32(b, at), value) << "offset " << at;
        }
        const std::pair<std::size_t, std::uint16_t> halves[] = {{160, std::uint16_t(c.width)},
                                                                {162, std::uint16_t(c.height)},
                                                                {184, 1},
                                                                {186, 24},
                                                                {308, 1},
                                                                {310, 2},
                                                                {320, 4},
                                                                {322, 16}};
        for (auto [at, value] : halves) {
            EXPECT_EQ(le16(b, at), value) << "offset " << at;
        }
        EXPECT_EQ(b.substr(292, 8), std::string("\x6D\x00\x70\x00\x67\x00\x3B\x00", 8));
    }
    expectNoChildLeft();
}

TEST(VideoExporter, ChunksFollowTheHeaderWithTheirSizes) {
    TempDir dir;
    const std::string out = dir.file("out.avi");
    {
        VideoExporter exporter;
        ASSERT_TRUE(
            exporter.open(copyingEncoder(dir).c_str(), "", out.c_str(), true, 4, 2, 60, 44100));
        const std::string frame(4 * 2 * 3, '\x7f');
        const std::vector<short> sound(735 * 2, 3);
        EXPECT_EQ(exporter.writeVideoChunk(frame.data(), frame.size()), 0);
        EXPECT_EQ(exporter.writeAudioChunk(sound.data(), sound.size() * sizeof(short)), 0);
        exporter.close();
    }
    const std::string b = readFile(out);
    ASSERT_EQ(b.size(), 348u + 8 + 24 + 8 + 2940);
    EXPECT_EQ(b.substr(348, 4), "00db");
    EXPECT_EQ(le32(b, 352), 24u);
    EXPECT_EQ(b.substr(356, 24), std::string(24, '\x7f'));
    EXPECT_EQ(b.substr(380, 4), "01wb");
    EXPECT_EQ(le32(b, 384), 2940u);
    EXPECT_EQ(le16(b, 388), 3u);
}

TEST(VideoExporter, EncoderGetsAnArgumentVectorWithoutAShell) {
    struct Case {
        const char* params;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"-c:v libx264", {"-c:v", "libx264"}},
        {"-metadata title=\"My demo; $(id)\" -c:v libx264",
         {"-metadata", "title=My demo; $(id)", "-c:v", "libx264"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // A space and shell characters in the output name reach the encoder unchanged.
        const std::string out = dir.file("my video; $(x).avi");
        std::string fifoPath;
        {
            VideoExporter exporter;
            ASSERT_TRUE(exporter.open(copyingEncoder(dir).c_str(), c.params, out.c_str(), true, 8,
                                      8, 30, 44100))
                << c.params;
            exporter.close();
        }
        std::vector<std::string> expected{"-i"};
        const std::vector<std::string> args = readLines(out + ".args");
        ASSERT_GE(args.size(), 2u);
        fifoPath = args[1];
        expected.push_back(fifoPath);
        expected.insert(expected.end(), c.words.begin(), c.words.end());
        expected.push_back("-y");
        expected.push_back(out);
        EXPECT_EQ(args, expected) << c.params;
        // The FIFO lived in a private folder of its own, removed on close.
        EXPECT_EQ(readLines(out + ".mode"), std::vector<std::string>{"700"});
        EXPECT_FALSE(std::filesystem::exists(fifoPath));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(fifoPath).parent_path()));
    }
    expectNoChildLeft();
}

TEST(VideoExporter, EncoderThatCannotStartFailsAtOnce) {
    TempDir dir;
    const std::string notExecutable = dir.write("plain.txt", "not a program\n");
    const std::string missing = dir.file("missing-encoder");
    const std::string out = dir.file("out.avi");
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {missing, "No such file or directory"},
        {notExecutable, "Permission denied"},
        {"no-such-encoder-on-the-path", "No such file or directory"},
    };
    for (const Case& c : cases) {
        VideoExporter exporter;
        testing::internal::CaptureStdout();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(exporter.open(c.path.c_str(), "", out.c_str(), true, 8, 8, 30, 44100));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "error: can not start ffmpeg.\n");
        // The report names the file, the program "execPath" named and the system's reason.
        EXPECT_EQ(exporter.report(), "the video export to \"" + out +
                                         "\" could not start: the encoder \"" + c.path +
                                         "\" cannot be started: " + c.reason);
        EXPECT_EQ(exporter.end(), VideoExporter::End::NotStarted);
        EXPECT_FALSE(exporter.isOpen());
        // After a failed open, frames and close do nothing and do not block.
        EXPECT_EQ(exporter.writeFrame(nullptr), 0);
        exporter.close();
    }
    expectNoChildLeft();
}

// The wait for the encoder's connection ends when the time-out passes, or at once when the
// encoder has exited: the report says which, and how it ended.
TEST(VideoExporter, EncoderThatNeverConnectsIsEndedAndReaped) {
    TempDir dir;
    const std::string pidFile = dir.file("pid");
    const std::string out = dir.file("out.avi");
    using std::chrono::milliseconds;
    struct Case {
        const char* what;
        const char* body; // the encoder's shell script, after writing its process id
        milliseconds connectTimeout;
        const char* reason;
    };
    const Case cases[] = {
        {"never opens its input", "exec sleep 30\n", milliseconds(500),
         "did not open its input within 0.5 s"},
        {"exits", "echo 'no such codec' >&2\nexit 3\n", milliseconds(120000),
         "exited with code 3 before it opened its input"},
        {"is killed", "kill -KILL $$\n", milliseconds(120000),
         "was ended by signal 9 (Killed) before it opened its input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(pidFile);
        const std::string encoder =
            writeScript(dir, "encoder.sh", "echo $$ > \"" + pidFile + "\"\n" + c.body);
        VideoExporter exporter;
        exporter.setConnectTimeout(c.connectTimeout);
        testing::internal::CaptureStdout();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(exporter.open(encoder.c_str(), "", out.c_str(), true, 8, 8, 30, 44100));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "error: no connection from ffmpeg.\n");
        EXPECT_EQ(exporter.report(), "the video export to \"" + out +
                                         "\" could not start: the encoder \"" + encoder + "\" " +
                                         c.reason);
        if (c.connectTimeout < std::chrono::seconds(1)) {
            EXPECT_GE(took, c.connectTimeout);
            EXPECT_LT(took, std::chrono::seconds(5));
        } else {
            EXPECT_LT(took, c.connectTimeout / 2) << "the wait did not end with the encoder";
        }
        EXPECT_FALSE(exporter.isOpen());

        const std::vector<std::string> pid = readLines(pidFile);
        ASSERT_EQ(pid.size(), 1u) << "the encoder did not start";
        errno = 0;
        EXPECT_EQ(kill(std::stoi(pid[0]), 0), -1) << "encoder still exists";
        EXPECT_EQ(errno, ESRCH);
        expectNoChildLeft();
    }
}

// An encoder that exits, or closes its input, before the end of the stream is noticed without
// any wait: the export fails with how the encoder ended, never as a success, and the encoder's
// group and the FIFO's folder are gone after close.
TEST(VideoExporter, EncoderThatEndsBeforeTheEndOfTheStreamFails) {
    struct Case {
        const char* what;
        // The encoder's shell script, its input open as descriptor 3; dd with a block of one
        // byte takes exactly what it is told.
        const char* body;
        const char* reason;
    };
    const Case cases[] = {
        {"exits before it reads the header", "sleep 2\nexit 4\n",
         "the encoder exited with code 4 before the end of the stream"},
        {"takes part of the stream and exits with 0",
         "dd bs=1 count=360 <&3 >/dev/null 2>&1\nexit 0\n",
         "the encoder exited with code 0 before the end of the stream"},
        {"is killed after the header", "dd bs=1 count=348 <&3 >/dev/null 2>&1\nkill -KILL $$\n",
         "the encoder was ended by signal 9 (Killed) before the end of the stream"},
        {"closes its input and runs on",
         "dd bs=1 count=348 <&3 >/dev/null 2>&1\nexec 3<&-\nexec sleep 30\n",
         "the encoder closed its input before the end of the stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::filesystem::path tmp = dir.path() / "tmp";
        std::filesystem::create_directory(tmp);
        testsupport::TmpDirOverride tmpDir(tmp.string());
        const std::string out = dir.file("out.avi");
        const std::string encoder =
            writeScript(dir, "encoder.sh", std::string("exec 3<\"$2\"\n") + c.body);

        VideoExporter exporter;
        ASSERT_TRUE(exporter.open(encoder.c_str(), "", out.c_str(), true, 4, 2, 60, 44100));
        // More than the header, far less than the pipe holds: written before anyone reads it.
        const std::string frame(4 * 2 * 3, '\x7f');
        EXPECT_EQ(exporter.writeVideoChunk(frame.data(), frame.size()), 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!exporter.encoderFailed() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Frames after an unnoticed failure would need a GL context.
        ASSERT_TRUE(exporter.encoderFailed()) << "not noticed";
        EXPECT_EQ(exporter.writeFrame(nullptr), 0) << "a frame after the failure";
        exporter.close();
        EXPECT_FALSE(exporter.completed());
        EXPECT_EQ(exporter.end(), VideoExporter::End::Failed);
        EXPECT_EQ(exporter.report(), "the video \"" + out + "\" is incomplete: " + c.reason);
        EXPECT_FALSE(testsupport::fifoFolderLeft(tmp)) << "the FIFO folder was left behind";
        expectNoChildLeft();
    }
}

// Noticing a failed encoder never waits for it: one that has closed its input is noticed while
// it runs on, and how it ended is settled by close, here by a signal it got after the notice.
TEST(VideoExporter, AFailedEncoderIsNoticedWithoutWaitingForIt) {
    TempDir dir;
    // Writes its process id next to itself, reads the header and closes its input, runs on.
    const std::string encoder =
        writeScript(dir, "encoder.sh",
                    "exec 3<\"$2\"\n"
                    "echo $$ > \"$0.pid.part\" && mv \"$0.pid.part\" \"$0.pid\"\n"
                    "dd bs=1 count=348 <&3 >/dev/null 2>&1\n"
                    "exec 3<&-\n"
                    "exec sleep 30\n");
    const std::string out = dir.file("out.avi");
    VideoExporter exporter;
    ASSERT_TRUE(exporter.open(encoder.c_str(), "", out.c_str(), true, 4, 2, 60, 44100));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!exporter.encoderFailed() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(exporter.encoderFailed()) << "not noticed";
    const pid_t pid = testsupport::pidInFile(encoder + ".pid");
    ASSERT_GT(pid, 0) << "the encoder did not say its process id";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    exporter.close();
    EXPECT_EQ(exporter.report(), "the video \"" + out +
                                     "\" is incomplete: the encoder was ended by signal 15 "
                                     "(Terminated) before the end of the stream");
    expectNoChildLeft();
}

TEST(VideoExporter, VanishedEncoderIsAWriteErrorNotSigpipe) {
    TempDir dir;
    // Reads the header, then goes away.
    const std::string encoder =
        writeScript(dir, "quitter.sh", "for a; do last=$a; done\nhead -c 348 \"$2\" > \"$last\"\n");
    VideoExporter exporter;
    ASSERT_TRUE(
        exporter.open(encoder.c_str(), "", dir.file("out.avi").c_str(), true, 8, 8, 30, 44100));
    // The first writes may still fit the pipe's buffer; once it is full only the encoder's
    // exit can end the wait, and then every write fails.
    const std::vector<char> big(1 << 20, 0);
    int result = 0;
    for (int i = 0; i < 16 && result == 0; ++i) {
        result = exporter.writeVideoChunk(big.data(), big.size());
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(exporter.writeAudioChunk(big.data(), 16), -1);
    exporter.close();
    EXPECT_EQ(readFile(dir.file("out.avi")).size(), 348u);
    expectNoChildLeft();
}

TEST(VideoExporter, ZeroFrameRateIsRefusedBeforeAnythingStarts) {
    TempDir dir;
    const std::string out = dir.file("out.avi");
    for (int fps : {0, -30}) {
        VideoExporter exporter;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(
            exporter.open(copyingEncoder(dir).c_str(), "", out.c_str(), true, 8, 8, fps, 44100));
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_NE(said.find("\"videoExport\".\"targetFPS\""), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(out + ".args")) << "encoder was started";
    }
    expectNoChildLeft();
}

// An export that ends before its first frame makes no video: the encoder is never started, or is
// ended before it can open its output, which is left byte for byte as it was; the report says
// that no video was made. A quit before the encoder connects ends the wait for it at once.
TEST(VideoExporter, AnExportEndedBeforeItsFirstFrameLeavesTheOutputAsItWas) {
    using Quit = VideoExporter::Quit;
    const std::string atYourRequest = "the export was ended at your request before its first frame";
    struct Case {
        const char* what;
        // Before starting the real encoder, the stand-in writes its process id and waits this
        // long (s).
        const char* startDelay;
        // The quit check's answer once the stand-in has written its process id; before, None.
        // Asked before the encoder starts, too.
        Quit quit;
        bool quitBeforeStart;
        bool opens;
        std::string reason;
    };
    const Case cases[] = {
        {"a quit before the export begins", "0", Quit::Finish, true, false, atYourRequest},
        {"one quit while the encoder starts", "30", Quit::Finish, false, false, atYourRequest},
        {"a second quit while the encoder starts", "30", Quit::GiveUp, false, false, atYourRequest},
        {"closed without a frame", "0", Quit::None, false, true,
         "the export ended before its first frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::filesystem::path tmp = dir.path() / "tmp";
        std::filesystem::create_directory(tmp);
        testsupport::TmpDirOverride tmpDir(tmp.string());
        const std::string before = "an earlier render\n";
        const std::string out = dir.write("out.mkv", before);
        const std::string pidFile = dir.file("encoder.pid");
        const std::string encoder =
            writeScript(dir, "encoder.sh",
                        "echo $$ > \"" + pidFile + ".part\" && mv \"" + pidFile + ".part\" \"" +
                            pidFile + "\"\nsleep " + c.startDelay + "\nexec ffmpeg \"$@\"\n");

        VideoExporter exporter;
        exporter.setQuitCheck([&] {
            return c.quitBeforeStart || testsupport::pidInFile(pidFile) > 0 ? c.quit : Quit::None;
        });
        testing::internal::CaptureStdout();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(exporter.open(encoder.c_str(), "-loglevel error -c:v ffv1 -c:a pcm_s16le",
                                out.c_str(), true, 8, 8, 30, 44100),
                  c.opens);
        if (!c.opens) {
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
                << "the wait for the encoder did not end with the quit";
        }
        // Long enough for an encoder given the end of the stream to write its empty video.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        exporter.close();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(exporter.end(), VideoExporter::End::NotMade);
        EXPECT_EQ(exporter.report(),
                  "no video was made: " + c.reason + "; \"" + out + "\" is as it was");
        EXPECT_EQ(readFile(out), before) << "the earlier video was replaced";
        if (c.quitBeforeStart) {
            EXPECT_EQ(testsupport::pidInFile(pidFile), 0) << "the encoder was started";
        }
        EXPECT_FALSE(testsupport::fifoFolderLeft(tmp)) << "the FIFO folder was left behind";
        expectNoChildLeft();
    }
}

// Once the encoder has taken the whole stream and exited with 0 the video is whole: an end at
// once from then on is no failure and adds no line.
TEST(VideoExporter, ACompleteVideoStaysCompleteWhateverEndsTheProgram) {
    TempDir dir;
    const std::string out = dir.file("out.avi");
    VideoExporter exporter;
    ImmediateQuit::setVideo("");
    ASSERT_TRUE(exporter.open(copyingEncoder(dir).c_str(), "", out.c_str(), true, 4, 2, 60, 44100));
    const std::vector<short> sound(735 * 2, 3);
    EXPECT_EQ(exporter.writeAudioChunk(sound.data(), sound.size() * sizeof(short)), 0);
    exporter.close();
    ASSERT_TRUE(exporter.completed()) << exporter.report();

    const std::string errFile = dir.file("stderr.txt");
    const pid_t child = fork();
    if (child == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || dup2(err, STDERR_FILENO) < 0)
            _exit(99);
        ImmediateQuit::now();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(errFile), "");
}
