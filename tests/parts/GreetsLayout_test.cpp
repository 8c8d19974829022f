#include "parts/GreetsLayout.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

TEST(GreetsLayout, DelaysByRowInListOrderOrReversed) {
    const int n = 10;
    // Without indexme: rows of two wait 0.15 s each, the last row 0.6.
    const float forward[n] = {0, 0, 0.15f, 0.15f, 0.3f, 0.3f, 0.45f, 0.45f, 0.6f, 0.6f};
    // With indexme: H = n - B, so the first row waits 0.75 and 0.6, the last 0.15 and 0.
    const float reverse[n] = {0.75f, 0.6f, 0.6f, 0.45f, 0.45f, 0.3f, 0.3f, 0.15f, 0.15f, 0};
    for (int b = 0; b < n; ++b) {
        EXPECT_FLOAT_EQ(greetsDelay(b, n, 0.0f), forward[b]) << "card " << b;
        EXPECT_FLOAT_EQ(greetsDelay(b, n, 0.5f), forward[b]) << "0.5 is not above 0.5, card " << b;
        EXPECT_FLOAT_EQ(greetsDelay(b, n, 0.6f), reverse[b]) << "card " << b;
    }
}

TEST(GreetsLayout, SpreadFliesInAndSettlesOnTheCentreLine) {
    EXPECT_NEAR(greetsSpread(0.0f, 0.3f), 630.957f, 0.01f); // before the delay
    EXPECT_NEAR(greetsSpread(0.3f, 0.3f), 630.957f, 0.01f); // at it
    EXPECT_NEAR(greetsSpread(1.3f, 0.3f), 1.0f, 1e-5f);     // one second past it
    EXPECT_LT(greetsSpread(100.0f, 0.3f), 0.05f);

    // Row radius (k + 0.3) / 2 either side: even cards left, odd right, rows 0.4 apart down.
    struct Case {
        int index;
        float spread;
        glm::vec3 offset;
    } cases[] = {
        {0, 1.0f, {-0.65f, 0.0f, 0}},
        {1, 1.0f, {0.65f, 0.0f, 0}},
        {4, 0.0f, {-0.15f, -0.8f, 0}},
        {7, 630.957f, {315.6285f, -1.2f, 0}},
    };
    for (const auto& c : cases) {
        glm::vec3 offset = greetsOffset(c.index, c.spread);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(offset[i], c.offset[i], 1e-4f) << "card " << c.index << " axis " << i;
    }
}

TEST(GreetsLayout, DiverPickAndReplacement) {
    EXPECT_EQ(greetsPick(1, 0.0, 10), 6u); // m = 21, h = 4116
    EXPECT_EQ(greetsPick(3, 1.0, 10), 3u); // m = 71, h = 323
    // Negative times: h keeps the dividend's sign and is then read as unsigned.
    EXPECT_EQ(greetsPick(0, -1.0, 10), static_cast<std::uint32_t>(-386) % 10u);

    const int n = 12;
    for (int b = 0; b < n; ++b) {
        for (double t : {0.0, 0.4, 3.125, 17.0}) {
            std::uint32_t r = greetsPick(b, t, n);
            ASSERT_LT(r, static_cast<std::uint32_t>(n));
            EXPECT_FALSE(greetsShowsDiver(0.5f, r)) << "0.5 replaces no name";
            EXPECT_FALSE(greetsShowsDiver(0.0f, r));
            EXPECT_TRUE(greetsShowsDiver(static_cast<float>(n - 1) + 0.01f, r))
                << "above n - 1 replaces every name";
        }
    }
    EXPECT_TRUE(greetsShowsDiver(6.5f, 6));
    EXPECT_FALSE(greetsShowsDiver(6.0f, 6));
}

TEST(GreetsLayout, PickIsDefinedForAbsurdTimes) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double t : {std::nan(""), inf, -inf, 1e300, -1e300, 3e8})
        EXPECT_LT(greetsPick(5, t, 7), 7u) << t;
}

TEST(GreetsLayout, CameraAtClockZero) {
    GreetsCamera camera = greetsCamera(0.0f, 0.5f, 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(camera.eye.x, 0.0f);
    EXPECT_FLOAT_EQ(camera.eye.y, 2.5f);
    EXPECT_FLOAT_EQ(camera.eye.z, -0.5f);
    // No rotation at T = 0, and the 45 taken as radians: tan of half of it is 1 / m[1][1].
    EXPECT_FLOAT_EQ(camera.view[0][0], 1.0f);
    EXPECT_NEAR(1.0f / camera.proj[1][1], std::tan(22.5), 1e-5);
}

TEST(GreetsLayout, ReadsTheListAndReportsBadFiles) {
    testsupport::TempDir dir;
    auto write = [&](const char* name, const char* text) { return dir.write(name, text); };
    EXPECT_EQ(readGreetsList(write("three.json", R"({"greets": ["a", "b\nc", "d"], "x": 1})")),
              (std::vector<std::string>{"a", "b\nc", "d"}));
    EXPECT_TRUE(readGreetsList(write("empty.json", R"({"greets": []})")).empty());

    try {
        readGreetsList(dir.file("missing.json"));
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unable to load greets list!");
    }
    EXPECT_THROW(readGreetsList(write("broken.json", "{\"greets\": [")), nlohmann::json::exception);
    EXPECT_THROW(readGreetsList(write("nokey.json", "{}")), nlohmann::json::exception);
    EXPECT_THROW(readGreetsList(write("number.json", R"({"greets": ["a", 3]})")),
                 nlohmann::json::exception);
}

} // namespace
