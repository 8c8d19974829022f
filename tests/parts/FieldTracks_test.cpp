// The sample production's tracks for the sprite fields and the free-direction planes, read as
// the parts read them.
#include "parts/Caption.h"
#include "tests/parts/SampleTracks.h"

#include <gtest/gtest.h>

namespace {

using FieldTracks = SampleTracks;

TEST_F(FieldTracks, CaptionsTypeOutAndGlitchBriefly) {
    // Starfield 0-8 s: fallback text first, its own text from 4 s, fully typed with a cursor.
    EXPECT_EQ(starfieldCaptionText(value("starfield#font_string", 2.0), "x"),
              starfieldFallbackCaption);
    EXPECT_EQ(starfieldCaptionText(value("starfield#font_string", 5.0), "x"), "x");
    EXPECT_EQ(captionVisibleLength(100, captionFloor(value("starfield#font_length", 0.0))), 0u);
    EXPECT_GT(captionFloor(value("starfield#font_length", 5.0)), 22.0f);
    // Each part's caption starts typing again when it comes on.
    for (double t : {14.0, 17.0})
        EXPECT_LT(value("starfield#font_length", t), 1.0) << t;
    EXPECT_GT(value("starfield#font_length", 16.5), 45.0);
    EXPECT_GT(value("starfield#font_length", 19.0), 18.0);
    // Glitches come in short bursts.
    for (double t : {1.0, 2.6, 3.0, 6.1, 7.0, 15.6, 16.0, 18.1, 19.0}) {
        bool burst = (t > 2.5 && t < 2.75) || (t > 6.0 && t < 6.25) || (t > 15.5 && t < 15.75) ||
                     (t > 18.0 && t < 18.25);
        EXPECT_EQ(value("starfield#font.gl", t) > 0.0, burst) << t;
    }
    EXPECT_GT(value("starfield#font_size", 10.0), 0.001);
}

TEST_F(FieldTracks, CamerasAndLayersMove) {
    EXPECT_DOUBLE_EQ(value("starfield#origin.mix", 0.0), 0.0);
    EXPECT_NEAR(value("starfield#origin.mix", 8.0), 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(value("starfield#origin.mix", 15.0), 0.0);
    // The amigafield eye starts at depth 10 and moves towards the picture.
    EXPECT_DOUBLE_EQ(value("starfield#origin.z", 14.0), 0.0);
    EXPECT_GT(value("starfield#origin.z", 16.5), 0.3);
    EXPECT_DOUBLE_EQ(value("starfield#layer.1", 20.0), 1.0);
    EXPECT_GT(value("starfield#layer.0", 4.0), 0.9);
    EXPECT_GT(value("starfield#spriteSize", 3.0), 0.5);
    // Light pulses twice a second over the free-direction planes.
    EXPECT_NEAR(value("freedir#sync.0", 17.5), 1.0, 1e-6);
    EXPECT_LT(value("freedir#sync.0", 17.45), 0.1);
    EXPECT_DOUBLE_EQ(value("freedir#sync.0", 16.0), 0.0);
}

} // namespace
