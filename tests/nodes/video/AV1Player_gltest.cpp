#include "nodes/video/AV1Player.h"

#include "gl/Texture2D.h"
#include "tests/support/GlContext.h"
#include "tests/support/Ivf.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Ycc {
    int y, cb, cr;
};

struct Rgb {
    int r, g, b;
};

// What the composer should make of the samples: full-range BT.709.
Rgb toRgb(Ycc c) {
    const double y = c.y / 255.0, cb = c.cb / 255.0 - 0.5, cr = c.cr / 255.0 - 0.5;
    const auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return {byte(y + 1.5748 * cr), byte(y - 0.1873 * cb - 0.4681 * cr), byte(y + 1.8556 * cb)};
}

// A raw clip: each frame's samples from a function of (frame, plane, x, y); plane 0 is luma.
struct RawClip {
    const char* pixFmt;
    int width, height, frames;
    int chromaShiftX, chromaShiftY; // -1: no chroma planes
    std::function<int(int frame, int plane, int x, int y)> sample;
};

class AV1PlayerTest : public GlTest {
protected:
    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        dir = std::make_unique<testsupport::TempDir>();
    }
    static void TearDownTestSuite() { dir.reset(); }

    // Encodes the clip losslessly at the frame rate, so the decoded samples are the ones written,
    // with a key frame (and sequence header) every 10 frames.
    static std::string encode(const std::string& name, const RawClip& clip, int rate = 30) {
        std::string bytes;
        const int planes = clip.chromaShiftX < 0 ? 1 : 3;
        for (int f = 0; f < clip.frames; ++f)
            for (int p = 0; p < planes; ++p) {
                const int sx = p == 0 ? 0 : clip.chromaShiftX, sy = p == 0 ? 0 : clip.chromaShiftY;
                const int w = (clip.width + (1 << sx) - 1) >> sx;
                const int h = (clip.height + (1 << sy) - 1) >> sy;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        bytes += char(clip.sample(f, p, x, y));
            }
        const std::string raw = dir->write(name + ".yuv", bytes);
        const std::string ivf = dir->file(name + ".ivf");
        const std::string command =
            "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt " +
            std::string(clip.pixFmt) + " -s " + std::to_string(clip.width) + "x" +
            std::to_string(clip.height) + " -r " + std::to_string(rate) + " -i '" + raw +
            "' -c:v libaom-av1 -cpu-used 8 -crf 0 -g 10 -keyint_min 10 -f ivf '" + ivf +
            "' </dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ivf;
    }

    // A player of the clip drawing into a fresh output texture that init allocates.
    std::unique_ptr<AV1Player> makePlayer(const std::string& file) {
        output = std::make_unique<Texture2D>("output");
        auto player = std::make_unique<AV1Player>("test" + std::to_string(++players));
        player->setVariable("filename", file);
        player->setOutput("texture", output.get());
        return player;
    }

    // Level 0 of the output, bottom row first.
    std::vector<uint8_t> readOutput() {
        const glm::ivec3 size = output->getSize();
        std::vector<uint8_t> pixels(size_t(size.x) * size.y * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTextureImage(output->getHandle(), 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(pixels.size()),
                          pixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return pixels;
    }

    Rgb pixel(const std::vector<uint8_t>& pixels, int x, int yFromTop) {
        const glm::ivec3 size = output->getSize();
        const size_t i = (size_t(size.y - 1 - yFromTop) * size.x + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    static inline std::unique_ptr<testsupport::TempDir> dir;
    static inline int players = 0;
    std::unique_ptr<Texture2D> output;
};

// Processes the time until process fails (frames arrive from the worker thread), 5 s at most;
// whether it failed.
bool refusedWithin5s(AV1Player& player, double time) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        if (!player.process(time))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void expectNear(Rgb got, Rgb want, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, 1) << where;
    EXPECT_NEAR(got.g, want.g, 1) << where;
    EXPECT_NEAR(got.b, want.b, 1) << where;
}

TEST_F(AV1PlayerTest, SolidColourClipsShowTheirRgbInEveryChromaLayout) {
    const Ycc colour{128, 64, 192};
    struct Case {
        const char* pixFmt;
        int shiftX, shiftY;
        Rgb want;
    };
    const Case cases[] = {
        {"yuv420p", 1, 1, toRgb(colour)},
        {"yuv422p", 1, 0, toRgb(colour)},
        {"yuv444p", 0, 0, toRgb(colour)},
        {"gray", -1, -1, {128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixFmt);
        const std::string file =
            encode(std::string("solid_") + c.pixFmt,
                   {c.pixFmt, 64, 48, 3, c.shiftX, c.shiftY, [&](int, int plane, int, int) {
                        return plane == 0 ? colour.y : plane == 1 ? colour.cb : colour.cr;
                    }});
        auto player = makePlayer(file);
        ASSERT_TRUE(player->init());
        EXPECT_EQ(player->getVariable<glm::ivec2>("videoResolution"), glm::ivec2(64, 48));
        EXPECT_EQ(output->getSize(), glm::ivec3(64, 48, 1));
        EXPECT_EQ(output->getInternalFormat(), GLenum(GL_RGBA8));

        // The caller's state survives the conversion pass.
        glEnable(GL_BLEND);
        glViewport(1, 2, 3, 4);
        ASSERT_TRUE(player->process(0.0));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 3, 4}));
        glDisable(GL_BLEND);

        const auto pixels = readOutput();
        expectNear(pixel(pixels, 0, 0), c.want, "top left");
        expectNear(pixel(pixels, 32, 24), c.want, "centre");
        expectNear(pixel(pixels, 63, 47), c.want, "bottom right");
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Luma and chroma rows of these widths are not multiples of 4 bytes: a padded read would skew
// every row after the first, or fail for a buffer too small for the padding.
TEST_F(AV1PlayerTest, WidthsThatAreNotMultiplesOfFourUploadRowByRow) {
    const Ycc left{40, 64, 150}, right{200, 192, 100};
    for (const glm::ivec2 size : {glm::ivec2(90, 50), glm::ivec2(37, 21)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        const int half = size.x / 2;
        const std::string file =
            encode("halves" + std::to_string(size.x),
                   {"yuv420p", size.x, size.y, 2, 1, 1, [&](int, int plane, int x, int) {
                        const Ycc& c = (plane == 0 ? x : 2 * x) < half ? left : right;
                        return plane == 0 ? c.y : plane == 1 ? c.cb : c.cr;
                    }});
        auto player = makePlayer(file);
        ASSERT_TRUE(player->init());
        ASSERT_TRUE(player->process(0.0));
        const auto pixels = readOutput();
        // Columns well inside each half, away from the chroma samples that straddle the edge.
        for (int y = 0; y < size.y; ++y) {
            expectNear(pixel(pixels, 2, y), toRgb(left), "left, row " + std::to_string(y));
            expectNear(pixel(pixels, size.x - 3, y), toRgb(right),
                       "right, row " + std::to_string(y));
        }
    }
}

// 150 grey frames whose level tells the frame: level = 40 + frame.
class AV1PlayerTimingTest : public AV1PlayerTest {
protected:
    static void SetUpTestSuite() {
        AV1PlayerTest::SetUpTestSuite();
        ramp = encode("ramp", {"yuv420p", 32, 16, 150, 1, 1, [](int frame, int plane, int, int) {
                                   return plane == 0 ? 40 + frame : 128;
                               }});
    }

    int shownFrame() {
        const auto pixels = readOutput();
        return pixel(pixels, 16, 8).g - 40;
    }

    // Processes the time until the frame shown is `want` (frames arrive from the worker thread),
    // 5 s at most, then a few more times to see that it stays; the frame shown then.
    int frameSettledOn(AV1Player& player, double time, int want) {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (shownFrame() != want && Clock::now() < deadline) {
            player.process(time);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int i = 0; i < 10; ++i) {
            player.process(time);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return shownFrame();
    }

    static inline std::string ramp;
};

TEST_F(AV1PlayerTimingTest, AHeldTimeKeepsShowingTheFirstPicture) {
    auto player = makePlayer(ramp);
    ASSERT_TRUE(player->init());
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(player->process(0.0));
        EXPECT_EQ(shownFrame(), 0) << "call " << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Less than a frame's time later nothing is asked for either.
    EXPECT_TRUE(player->process(1.0 / 60.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(player->process(1.0 / 60.0));
    EXPECT_EQ(shownFrame(), 0);
}

TEST_F(AV1PlayerTimingTest, SteppingAndSeekingShowLaterAndEarlierFrames) {
    auto player = makePlayer(ramp);
    ASSERT_TRUE(player->init());
    ASSERT_TRUE(player->process(0.0));

    // Half a second on: fifteen frames more.
    EXPECT_EQ(frameSettledOn(*player, 0.5, 15), 15);
    // Three seconds ahead: a seek to frame 105, decoded from the key frame 100.
    EXPECT_EQ(frameSettledOn(*player, 3.5, 105), 105);
    // Backwards: a seek to frame 15, decoded from the key frame 10.
    EXPECT_EQ(frameSettledOn(*player, 0.5, 15), 15);
    // On from there by 4.5 frames' time: whole frames only, the rest waits for the next step.
    EXPECT_EQ(frameSettledOn(*player, 0.65, 19), 19);
    EXPECT_EQ(frameSettledOn(*player, 0.67, 20), 20);
}

// Below 5 frames a second a fifth of a second holds no whole frame; the seek still asks for one.
TEST_F(AV1PlayerTimingTest, ASeekAtALowFrameRateShowsTheKeyFrameItLandsOn) {
    const std::string slow =
        encode("ramp4fps",
               {"yuv420p", 32, 16, 30, 1, 1,
                [](int frame, int plane, int, int) { return plane == 0 ? 40 + frame : 128; }},
               4);
    auto player = makePlayer(slow);
    ASSERT_TRUE(player->init());
    ASSERT_TRUE(player->process(0.0));
    EXPECT_EQ(shownFrame(), 0);
    // Five seconds on: a seek to frame 20, a key frame.
    EXPECT_EQ(frameSettledOn(*player, 5.0, 20), 20);
}

// Exports and pictures drawn while stopped wait for the frame of their time: one call shows
// exactly the last frame whose time is not after it, however the time got there.
TEST_F(AV1PlayerTimingTest, WaitingShowsTheLastFrameNotAfterTheTimeAtOnce) {
    auto player = makePlayer(ramp);
    ASSERT_TRUE(player->init());
    player->setWaitForFrame(true);
    struct Step {
        double time;
        int frame;
        const char* how;
    };
    // Key frames every 10 frames: each seek restarts decoding up to 9 frames before its target.
    const Step steps[] = {
        {0.0, 0, "the first frame"},
        {0.5, 15, "forwards by decoding on"},
        {3.5, 105, "a jump forwards"},
        {0.25, 7, "backwards, half a frame past frame 7"},
        {0.3, 9, "on from there"},
        {double(1.0f / 3.0f), 10, "frame 10's time through float precision"},
        {4.9, 147, "a jump to near the end"},
        {20.0, 149, "past the end: the last frame"},
        {-1.0, 0, "before the start: the first frame"},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(player->process(s.time)) << s.how;
        EXPECT_EQ(shownFrame(), s.frame) << s.how << ", at " << s.time << " s";
    }
}

// Playback across a loop of the clip (a jump backwards) and an entry into a clip shown before
// (a jump forwards after a pause in the calls): never a blank picture, and once the decoder has
// caught up the frame of the time. A jump wait of zero shows what the picture is past the bound:
// the last one stays; a wait long enough for any machine shows that the wait ends with the new
// position's frame.
TEST_F(AV1PlayerTimingTest, PlaybackAcrossJumpsKeepsAPictureAndShowsTheNewFrameOnceItArrives) {
    constexpr int black = -40;
    struct Case {
        const char* name;
        std::chrono::microseconds jumpWait;
        bool newFrameAtOnce; // else the picture before the jump stays for its first call
    };
    const Case cases[] = {
        {"no jump wait", std::chrono::microseconds(0), false},
        {"a jump wait the decoder always meets", std::chrono::seconds(20), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = makePlayer(ramp);
        ASSERT_TRUE(player->init());
        player->setJumpWait(c.jumpWait);
        // Real-time calls at 60 Hz; the picture is never blank.
        const auto play = [&](double from, double to) {
            for (double t = from; t <= to + 1e-9; t += 1.0 / 60.0) {
                EXPECT_TRUE(player->process(t));
                EXPECT_NE(shownFrame(), black) << "at " << t << " s";
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
        };
        // Key frames every 10 frames: the first loop lands on one, the other jumps between two.
        struct Jump {
            const char* how;
            double before, after;
            int frame; // shown at `after` once decoded
        };
        const Jump jumps[] = {
            {"a loop back to the start", 1.0, 0.0, 0},
            {"a loop back between key frames", 1.5, 0.45, 13},
            {"an entry 2.9 s further on", 1.0, 3.9, 117},
            {"an entry back into the first second", 4.4, 0.7, 21},
        };
        for (const Jump& j : jumps) {
            SCOPED_TRACE(j.how);
            play(j.before - 0.3, j.before);
            const int last = shownFrame();
            // The caller draws something else for a while.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_TRUE(player->process(j.after));
            if (c.newFrameAtOnce)
                EXPECT_EQ(shownFrame(), j.frame) << "the jump's first picture";
            else
                EXPECT_EQ(shownFrame(), last) << "the jump's first picture";
            EXPECT_EQ(frameSettledOn(*player, j.after, j.frame), j.frame);
            play(j.after, j.after + 0.2);
        }
    }
}

// Without a jump wait of its own a player waits two frames of a 60 Hz display for a jump's
// picture: the first call after the jump shows the new frame, or once it has waited that long
// the picture before the jump or one decoded on the way from the key frame; never a blank one,
// and never for as long as an export waits.
TEST_F(AV1PlayerTimingTest, ByDefaultAJumpWaitsTwo60HzFramesForItsPicture) {
    constexpr int black = -40;
    auto player = makePlayer(ramp);
    ASSERT_TRUE(player->init());
    struct Jump {
        const char* how;
        double before, after;
        int frame;
    };
    const Jump jumps[] = {
        {"a loop back between key frames", 1.5, 0.45, 13},
        {"an entry 2.9 s further on", 1.0, 3.9, 117},
    };
    for (const Jump& j : jumps) {
        SCOPED_TRACE(j.how);
        ASSERT_EQ(frameSettledOn(*player, j.before, int(j.before * 30)), int(j.before * 30));
        const int last = shownFrame();
        const auto start = Clock::now();
        EXPECT_TRUE(player->process(j.after));
        const auto took = Clock::now() - start;
        const int shown = shownFrame();
        EXPECT_NE(shown, black);
        if (shown != j.frame) {
            // Key frames every 10 frames.
            const bool onTheWay = shown >= j.frame / 10 * 10 && shown < j.frame;
            EXPECT_TRUE(shown == last || onTheWay) << "showed frame " << shown;
            EXPECT_GE(took, std::chrono::microseconds(33'000))
                << "another picture than the jump's was shown without a wait for it";
        }
        EXPECT_LT(took, std::chrono::seconds(5)) << "playback waited as an export does";
        EXPECT_EQ(frameSettledOn(*player, j.after, j.frame), j.frame);
    }
}

// A stop gives the decoder's work up; the picture stays, and the next call decodes again from
// its time, in playback and waiting alike.
TEST_F(AV1PlayerTimingTest, AfterAStopTheNextTimeDecodesAgain) {
    auto player = makePlayer(ramp);
    ASSERT_TRUE(player->init());
    ASSERT_EQ(frameSettledOn(*player, 0.5, 15), 15);
    EXPECT_FALSE(player->stop());
    EXPECT_EQ(shownFrame(), 15);
    // Further on than the frames decoded ahead before the stop.
    EXPECT_EQ(frameSettledOn(*player, 1.2, 36), 36) << "playing on";
    EXPECT_FALSE(player->stop());
    player->setWaitForFrame(true);
    EXPECT_TRUE(player->process(1.3));
    EXPECT_EQ(shownFrame(), 39) << "waiting";
}

// Uploads that GL refuses fail the frame instead of passing for shown: the older picture stays.
TEST_F(AV1PlayerTimingTest, FailedUploadsAreReportedAndKeepTheOlderPicture) {
    struct Case {
        const char* name;
        std::function<void(GLuint lumaBuffer)> breakIt, mendIt;
    };
    const Case cases[] = {
        {"luma buffer mapped elsewhere",
         [](GLuint buffer) { glMapNamedBufferRange(buffer, 0, 32 * 16, GL_MAP_READ_BIT); },
         [](GLuint buffer) { glUnmapNamedBuffer(buffer); }},
        {"rows skipped by the caller's unpack state",
         [](GLuint) { glPixelStorei(GL_UNPACK_SKIP_ROWS, 1000); },
         [](GLuint) { glPixelStorei(GL_UNPACK_SKIP_ROWS, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLuint before = 0;
        glCreateBuffers(1, &before);
        glDeleteBuffers(1, &before);
        auto player = makePlayer(ramp);
        ASSERT_TRUE(player->init());
        ASSERT_TRUE(player->process(0.0));
        // The luma unpack buffer: the one of 32 x 16 bytes made by this init.
        GLuint luma = 0;
        for (GLuint name = before; name < before + 64; ++name) {
            GLint bytes = 0;
            if (glIsBuffer(name))
                glGetNamedBufferParameteriv(name, GL_BUFFER_SIZE, &bytes);
            if (bytes == 32 * 16)
                luma = name;
        }
        ASSERT_NE(luma, 0u);

        c.breakIt(luma);
        const bool refused = refusedWithin5s(*player, 0.5);
        c.mendIt(luma);
        EXPECT_TRUE(refused);
        EXPECT_EQ(shownFrame(), 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // Mended, the next frames show again.
        EXPECT_EQ(frameSettledOn(*player, 0.7, 21), 21);
    }
}

// The clip of the sample production plays: 320x180 at 30 fps, the picture changing over time.
TEST_F(AV1PlayerTest, SampleProductionClipPlays) {
    auto player = makePlayer(std::string(DEMO_SOURCE_DIR) + "/demo/video/testsrc2.ivf");
    ASSERT_TRUE(player->init());
    EXPECT_EQ(player->getVariable<glm::ivec2>("videoResolution"), glm::ivec2(320, 180));
    ASSERT_TRUE(player->process(0.0));
    const auto first = readOutput();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    bool changed = false;
    while (!changed && Clock::now() < deadline) {
        player->process(1.0);
        changed = readOutput() != first;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(changed);
}

// A clip that never yields a picture (its one frame is empty) fails init after a few seconds of
// waiting, not after a number of polls that takes far less or far more time by machine.
TEST_F(AV1PlayerTest, InitWaitsAFewSecondsForAFirstPictureThatNeverComes) {
    // One frame without data.
    const std::string bytes = testsupport::ivfBytes({{0, ""}}, {.width = 32, .height = 16});
    auto player = makePlayer(dir->write("empty.ivf", bytes));
    testing::internal::CaptureStderr();
    const auto start = Clock::now();
    EXPECT_FALSE(player->init());
    const auto waited = Clock::now() - start;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("::init() error: decoder timeout\n"), std::string::npos) << err;
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_LE(waited, std::chrono::seconds(6));
}

TEST_F(AV1PlayerTest, FailuresNameTheNodeAndLeaveItUninitialised) {
    struct Case {
        const char* filename; // nullptr: not set
        const char* message;
    };
    const std::string missing = dir->file("missing.ivf");
    const Case cases[] = {
        {nullptr, "::init() error: no filename passed!"},
        {missing.c_str(), "::init() error: unable to init decoder!"},
    };
    for (const Case& c : cases) {
        AV1Player player("broken");
        if (c.filename)
            player.setVariable("filename", std::string(c.filename));
        EXPECT_FALSE(player.process(0.0)) << "before init";
        testing::internal::CaptureStderr();
        EXPECT_FALSE(player.init());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("AV1Player->broken") + c.message + "\n"), std::string::npos)
            << err;
        EXPECT_FALSE(player.process(0.0)) << "after a failed init";
    }
}

// The frames of two IVF files in one, the second's timestamps following the first's.
std::string spliceIvf(const std::string& first, const std::string& second) {
    testsupport::IvfFile out = testsupport::readIvf(first);
    const uint64_t next = out.frames.empty() ? 0 : out.frames.back().timestamp + 1;
    for (testsupport::IvfFrame frame : testsupport::readIvf(second).frames) {
        frame.timestamp += next;
        out.frames.push_back(frame);
    }
    out.header.count = -1;
    return testsupport::ivfBytes(out.frames, out.header);
}

// A new sequence header may change the chroma layout mid-stream (clips of different pixel
// formats joined); such a picture's planes do not fit the chroma texture made for the first.
TEST_F(AV1PlayerTest, PicturesOfAnotherChromaLayoutAreNeverShown) {
    const Ycc colour{128, 64, 192};
    const auto solid = [&](int, int plane, int, int) {
        return plane == 0 ? colour.y : plane == 1 ? colour.cb : colour.cr;
    };
    const std::string file = dir->write(
        "layouts.ivf", spliceIvf(encode("layoutColour", {"yuv420p", 32, 16, 10, 1, 1, solid}),
                                 encode("layoutGrey", {"gray", 32, 16, 10, -1, -1, solid})));
    auto player = makePlayer(file);
    ASSERT_TRUE(player->init());
    ASSERT_TRUE(player->process(0.0));
    expectNear(pixel(readOutput(), 16, 8), toRgb(colour), "first picture");

    // Half a second on, the newest picture is one of the grey ones.
    EXPECT_TRUE(refusedWithin5s(*player, 0.5));
    expectNear(pixel(readOutput(), 16, 8), toRgb(colour), "after the grey pictures");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(AV1PlayerTest, TenBitPicturesInitialiseButAreNeverShown) {
    const std::string file = dir->file("tenbit.ivf");
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=white:size=32x16:rate=30 "
        "-frames:v 10 -pix_fmt yuv420p10le -c:v libaom-av1 -cpu-used 8 -f ivf '" +
        file + "' </dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    auto player = makePlayer(file);
    ASSERT_TRUE(player->init());
    const uint8_t marker[4] = {7, 7, 7, 7};
    glClearTexImage(output->getHandle(), 0, GL_RGBA, GL_UNSIGNED_BYTE, marker);

    EXPECT_TRUE(player->process(0.0)) << "nothing to show yet is no failure";
    EXPECT_TRUE(refusedWithin5s(*player, 0.2));
    const Rgb shown = pixel(readOutput(), 16, 8);
    EXPECT_EQ(shown.r, 7);
    EXPECT_EQ(shown.g, 7);
    EXPECT_EQ(shown.b, 7);
}

} // namespace
