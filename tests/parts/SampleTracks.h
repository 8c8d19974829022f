#pragma once

#include "runtime/sync/Rocket.h"

#include <gtest/gtest.h>

#include <string>

// The sample production's track files (demo/tools/make_tracks.py) as the player reads them.
class SampleTracks : public ::testing::Test {
protected:
    void SetUp() override { rocket.reset((std::string(DEMO_SOURCE_DIR) + "/demo/tracks").c_str()); }
    double value(const char* track, double t) { return rocket.getValue(track, t); }
    sync::Rocket rocket{120.0f, 8.0f};
};
