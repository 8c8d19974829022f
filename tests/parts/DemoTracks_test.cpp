// The sample production's track files (demo/tools/make_tracks.py) as the player reads them.
#include "tests/parts/SampleTracks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DemoTracks = SampleTracks;

TEST_F(DemoTracks, ValuesThatBlankThePictureAreGiven) {
    // Over each part's stretch of the production, at a few times.
    struct Case {
        const char* track;
        double from, to;
    } cases[] = {
        {"tonemap#exposure", 0.0, 40.0},
        {"dof#focusPoint", 0.0, 40.0},
        {"rings#proj.x", 8.0, 14.0},
        {"greets#timevec", 32.5, 40.0},
    };
    for (const auto& c : cases) {
        for (double t = c.from; t <= c.to; t += (c.to - c.from) / 8.0)
            EXPECT_GT(rocket.getValue(c.track, t), 0.0) << c.track << " at " << t;
    }
}

TEST_F(DemoTracks, GreetsClockRunsThroughItsStretch) {
    EXPECT_DOUBLE_EQ(rocket.getValue("greets#timevec", 32.0), 0.0);
    EXPECT_NEAR(rocket.getValue("greets#timevec", 36.0), 4.0, 1e-6);
    EXPECT_NEAR(rocket.getValue("greets#timevec", 40.0), 8.0, 1e-6);
    // The eye (its own bob 2 cos 0.7T plus the track) stays with the middle of the list, which
    // rises half a unit a second from a unit below its top, so the cards stay on screen.
    for (double t = 32.0; t <= 40.0; t += 0.125) {
        const double clock = rocket.getValue("greets#timevec", t);
        const double eye = 2.0 * std::cos(0.7 * clock) + rocket.getValue("greets#target.y", t);
        EXPECT_NEAR(eye, 0.5 * clock - 1.0, 0.5) << "at " << t;
    }
}

TEST_F(DemoTracks, VideoPositionRunsWithTheTimeAndLoopsTheClip) {
    // One second a second, starting over every 6 s, the length of the clip.
    for (double t : {0.0, 0.5, 3.0, 5.9, 6.0, 6.2, 13.0, 20.25, 33.0, 39.5, 40.0})
        EXPECT_NEAR(rocket.getValue("video#pos", t), std::fmod(t, 6.0), 1e-4) << "at " << t;
    for (double t = 0.0; t <= 40.0; t += 1.0 / 60.0) {
        const double pos = rocket.getValue("video#pos", t);
        EXPECT_TRUE(pos >= 0.0 && pos < 6.0) << pos << " at " << t;
    }
}

} // namespace
