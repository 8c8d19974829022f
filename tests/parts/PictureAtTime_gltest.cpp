// The sample production's parts drawn as the effector draws them: the picture of a time is the
// one an export draws there, in fixed steps from an earlier time, whatever was drawn before it.
#include "gl/ResourceManagerGroup.h"
#include "parts/part_Starfield.h"
#include "parts/part_amigafield.h"
#include "parts/part_freedir.h"
#include "parts/part_greets.h"
#include "parts/part_metaballs.h"
#include "runtime/Effector.h"
#include "tests/parts/DemoPartsFixture.h"
#include "tests/parts/TrackOverride.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class PictureAtTime : public DemoPartsFixture<320, 180> {
protected:
    // Built for each test: what a part keeps from one frame to the next starts afresh, as in a
    // run that has drawn nothing yet.
    void SetUp() override {
        DemoPartsFixture::SetUp();
        add(std::make_unique<part_Starfield>("starfield"));
        add(std::make_unique<part_amigafield>("amigafield"));
        add(std::make_unique<part_freedir>("freedir"));
        add(std::make_unique<part_metaballs>("metaballs"));
        add(std::make_unique<part_greets>("greets"));
    }

    void TearDown() override {
        for (const auto& [name, part] : parts)
            rootGroup.deleteGroup(name);
        parts.clear();
        DemoPartsFixture::TearDown();
    }

    static void add(std::unique_ptr<Part> part) {
        Part& added = *parts.emplace(part->getName(), std::move(part)).first->second;
        ASSERT_TRUE(added.init(demoScript["demoparts"][added.getName()])) << added.getName();
    }

    // One turn of the frame loop's drawing: the output is cleared only while playing, then the
    // part that "main#part" picks draws between the chain's two steps. Its picture.
    static std::vector<unsigned char> draw(double time, bool playing) {
        const char* name =
            effectorPartName(partIndexFromTrack(syncRocket->getValue("main#part", time)));
        const auto found = parts.find(name ? name : "");
        drawFrame(found != parts.end() ? found->second.get() : nullptr, time, playing);
        return readOutput();
    }

    // An export's frames from `from` up to `to`, 20 a second; the last one's picture.
    static std::vector<unsigned char> exported(double from, double to) {
        std::vector<unsigned char> picture;
        for (long frame = std::lround(from * 20.0); frame <= std::lround(to * 20.0); ++frame)
            picture = draw(static_cast<double>(frame) / 20.0, true);
        return picture;
    }

    static inline std::map<std::string, std::unique_ptr<Part>> parts;
};

TEST_F(PictureAtTime, ChainSettingsApplyToTheFrameTheyAreReadFor) {
    // At 20 s the metaballs follow the free-direction part, and the bloom intensity steps from
    // 0.08 to 0.5 and the depth-of-field focus scale from 0 to 3.
    const std::vector<unsigned char> cut = exported(19.9, 20.0);
    const std::vector<unsigned char> again = draw(20.0, true);
    EXPECT_EQ(differingPixels(cut, again), 0) << "of " << width * height;
}

TEST_F(PictureAtTime, StoppedPictureIsTheExportedOneWhateverCameBefore) {
    // Row 280 of the sample (17.5 s): the free-direction part with the first characters of its
    // caption, which an export draws after the amigafield part. With the depth of field on for
    // the whole show, the caption's depth counts too.
    TrackOverride focus({{"dof#focusScale", 3.0f}, {"dof#radius", 0.01f}});
    const std::vector<unsigned char> reference = exported(16.95, 17.5);
    struct Case {
        const char* before;
        double time;
    } cases[] = {
        {"the greetings", 33.125},
        {"the starfield", 3.0},
        {"the whole caption", 18.75},
        {"the same time", 17.5},
    };
    for (const Case& c : cases) {
        draw(c.time, true);
        EXPECT_EQ(differingPixels(reference, draw(17.5, false)), 0)
            << "after " << c.before << ", of " << width * height;
    }
}

} // namespace
