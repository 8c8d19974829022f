// The raymarcher, greetings and video parts built from the sample production's script and drawn
// the way the effector draws them: chain begin, part, chain end, at a small size.
#include "gl/ResourceManagerGroup.h"
#include "parts/part_greets.h"
#include "parts/part_metaballs.h"
#include "parts/part_rings.h"
#include "parts/part_twister.h"
#include "parts/part_zq47video.h"
#include "runtime/Timeline.h"
#include "tests/parts/DemoPartsFixture.h"
#include "tests/parts/TrackOverride.h"
#include "tests/support/TempDir.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The parts' surroundings as start-up makes them, with a fresh output for each test.
class PartsTest : public DemoPartsFixture<160, 90> {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(createOutput("partsOutput"));
    }

    void TearDown() override {
        for (const auto& name : partGroups)
            rootGroup.deleteGroup(name);
        output->bind(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        currentFramebuffer = nullptr;
        output.reset();
        // Passes may leave errors of their own behind; the next test starts clean.
        while (glGetError() != GL_NO_ERROR) {
        }
        GlTest::TearDown();
    }

    template <typename P> std::unique_ptr<P> makePart(const char* name) {
        auto part = std::make_unique<P>(name);
        partGroups.push_back(name);
        return part;
    }

    static double meanBrightness(const std::vector<unsigned char>& rgba) {
        double sum = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
        return sum / (3.0 * width * height);
    }

    // Frames at the given times are lit and differ from each other.
    void expectAnimatedPicture(Part& part, const std::vector<double>& times) {
        std::vector<std::vector<unsigned char>> frames;
        for (double t : times) {
            frames.push_back(frame(part, t));
            EXPECT_GT(meanBrightness(frames.back()), 8.0) << part.getName() << " at " << t;
        }
        for (std::size_t i = 1; i < frames.size(); ++i)
            EXPECT_GT(meanDifference(frames[i - 1], frames[i]), 1.0)
                << part.getName() << " frames " << i - 1 << " and " << i;
    }

    std::unique_ptr<part_zq47video> makeVideoPart() {
        auto part = makePart<part_zq47video>("zq47video");
        EXPECT_TRUE(part->init(section("zq47video")));
        // The player's own group, made by its init.
        partGroups.push_back("AV1Player->zq47video");
        return part;
    }

    // The clip is decoded on the player's own thread: frames at one time until the picture has
    // stayed the same for a while.
    std::vector<unsigned char> settledFrame(Part& part, double time) {
        using namespace std::chrono_literals;
        auto last = frame(part, time);
        for (int unchanged = 0, tries = 0; tries < 500; ++tries) {
            std::this_thread::sleep_for(10ms);
            auto next = frame(part, time);
            unchanged = next == last ? unchanged + 1 : 0;
            if (unchanged == 10)
                return next;
            last = std::move(next);
        }
        ADD_FAILURE() << "the picture never settled at " << time;
        return last;
    }

    static nlohmann::json& section(const char* name) { return demoScript["demoparts"][name]; }

    std::vector<std::string> partGroups;
};

TEST_F(PartsTest, RaymarcherAndGreetsPartsDrawAnAnimatedPicture) {
    struct Case {
        std::unique_ptr<Part> part;
        std::vector<double> times;
    };
    Case cases[] = {
        {makePart<part_metaballs>("metaballs"), {20.5, 21.0, 22.0}},
        {makePart<part_twister>("twister"), {26.5, 27.0, 28.0}},
        {makePart<part_rings>("rings"), {8.5, 9.0, 10.0}},
        {makePart<part_greets>("greets"), {32.5, 33.5, 35.0}},
    };
    for (Case& c : cases) {
        ASSERT_TRUE(c.part->init(section(c.part->getName()))) << c.part->getName();
        expectAnimatedPicture(*c.part, c.times);
    }
}

TEST_F(PartsTest, GreetsWithAnEmptyListStillDrawTheBackground) {
    testsupport::TempDir dir;
    nlohmann::json greets = section("greets");
    greets["greetsList"] = dir.write("empty.json", R"({"greets": []})");
    auto part = makePart<part_greets>("greets");
    ASSERT_TRUE(part->init(greets));
    expectAnimatedPicture(*part, {33.0, 34.0});
}

TEST_F(PartsTest, GreetsWithoutItsListFailToInit) {
    testsupport::TempDir dir;
    nlohmann::json greets = section("greets");
    greets["greetsList"] = dir.file("missing.json");
    auto part = makePart<part_greets>("greets");
    try {
        part->init(greets);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unable to load greets list!");
    }
}

TEST_F(PartsTest, WithoutAShaderTheDefaultCopyShaderFeedsTheTail) {
    // The stage samples an unbound texture: the picture is black, but every pass runs.
    nlohmann::json empty = nlohmann::json::object();
    auto part = makePart<part_twister>("twister");
    ASSERT_TRUE(part->init(empty));
    frame(*part, 1.0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PartsTest, VideoClipMovesOnWithItsPositionTrack) {
    auto part = makeVideoPart();
    // Inside the first loop of "video#pos", past the copy effect's fade.
    std::vector<std::vector<unsigned char>> frames;
    for (double t : {1.0, 2.0, 3.5}) {
        frames.push_back(settledFrame(*part, t));
        EXPECT_GT(meanBrightness(frames.back()), 8.0) << "at " << t;
    }
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_GT(meanDifference(frames[i - 1], frames[i]), 1.0) << "frames " << i - 1 << ", " << i;
}

TEST_F(PartsTest, VideoHeldPositionShowsAStillPictureWhileTimeGoesOn) {
    auto part = makeVideoPart();
    TrackOverride held({{"video#pos", 2.0f}});
    const auto still = settledFrame(*part, 2.0);
    EXPECT_GT(meanBrightness(still), 8.0);
    for (double t : {2.5, 3.0, 4.0}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(meanDifference(still, frame(*part, t)), 0.0) << "at " << t;
    }
}

// A picture drawn while stopped shows the frame of its position whatever was drawn before: the
// one redraw after a seek does not show a frame of the earlier position.
TEST_F(PartsTest, VideoDrawnWhileStoppedShowsTheFrameOfItsPositionWhateverCameBefore) {
    auto part = makeVideoPart();
    demoTimeline.setState(TimelineStopped);
    struct Resume {
        ~Resume() { demoTimeline.setState(TimelinePlaying); }
    } resume;
    // Every draw at one time, so that only the position differs; from far after, from a little
    // before and from the same position.
    std::vector<std::vector<unsigned char>> pictures;
    for (float before : {5.625f, 0.1f, 0.25f}) {
        {
            TrackOverride at({{"video#pos", before}});
            frame(*part, 6.25);
        }
        TrackOverride at({{"video#pos", 0.25f}});
        pictures.push_back(frame(*part, 6.25));
    }
    EXPECT_EQ(meanDifference(pictures[0], pictures[2]), 0.0) << "reached from 5.625 s";
    EXPECT_EQ(meanDifference(pictures[1], pictures[2]), 0.0) << "reached from 0.1 s";
}

TEST_F(PartsTest, VideoTrackValuesOfAnySizeAreSafe) {
    auto part = makeVideoPart();
    EXPECT_GT(meanBrightness(settledFrame(*part, 1.0)), 8.0);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    for (float value : {nan, inf, -inf, huge, -huge}) {
        TrackOverride damaged({{"video#pos", value}, {"video#tex.type", value}});
        for (double t : {1.0, 1.5})
            frame(*part, t);
    }
    // Back on the production's tracks the clip plays again.
    EXPECT_GT(meanBrightness(settledFrame(*part, 3.0)), 8.0);
}

TEST_F(PartsTest, VideoClipThatCannotBeOpenedLeavesThePartRunning) {
    testsupport::TempDir dir;
    nlohmann::json video = section("zq47video");
    video["video"] = dir.file("missing.ivf");
    auto part = makePart<part_zq47video>("zq47video");
    ASSERT_TRUE(part->init(video));
    frame(*part, 1.0);
    frame(*part, 2.0);
}

TEST_F(PartsTest, VideoWithoutAClipNameInitThrows) {
    nlohmann::json video = section("zq47video");
    video.erase("video");
    auto part = makePart<part_zq47video>("zq47video");
    EXPECT_THROW(part->init(video), nlohmann::json::type_error);
    // The section is not given a null "video" on the way.
    EXPECT_FALSE(video.contains("video"));
}

} // namespace
