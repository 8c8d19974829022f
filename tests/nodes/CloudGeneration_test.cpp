#include "nodes/CloudGeneration.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// A w x h RGBA image of one colour and alpha.
struct Pixels {
    int width;
    int height;
    std::vector<std::uint8_t> bytes;
    Pixels(int w, int h, std::uint8_t alpha, std::uint8_t grey = 200)
        : width(w), height(h), bytes(std::size_t(w) * h * 4, grey) {
        for (std::size_t i = 3; i < bytes.size(); i += 4)
            bytes[i] = alpha;
    }
    CloudImage image() const { return {bytes.data(), width, height}; }
};

// Blue noise whose green and blue bytes vary over the full range, like the real texture.
Pixels noise(int w, int h) {
    Pixels p(w, h, 255);
    for (std::size_t i = 0; i < p.bytes.size(); i += 4) {
        p.bytes[i + 1] = static_cast<std::uint8_t>((i / 4) * 37 % 256);
        p.bytes[i + 2] = static_cast<std::uint8_t>((i / 4) * 101 % 256);
    }
    return p;
}

// Stands for rand(): a fixed sequence.
struct Sequence {
    unsigned state = 1;
    int operator()() {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 1) & 0x7FFFFFFF);
    }
};

std::vector<CloudVertex> generate(const Pixels& source, const Pixels& blueNoise, unsigned count,
                                  double radius, bool barrel, std::function<int()> pick = {}) {
    std::mt19937 engine(7);
    if (!pick)
        pick = Sequence{};
    return generateCloud(source.image(), blueNoise.image(), {count, radius, barrel}, engine, pick);
}

TEST(CloudGeneration, AlphaAbove220IsOpaque) {
    Pixels blueNoise = noise(128, 128);
    struct Case {
        std::uint8_t alpha;
        std::size_t points;
    };
    const Case cases[] = {{0, 0}, {220, 0}, {221, 1024}, {255, 1024}};
    for (const Case& c : cases) {
        EXPECT_EQ(generate(Pixels(32, 32, c.alpha), blueNoise, 32, 2.0, true).size(), c.points)
            << int(c.alpha);
    }
}

TEST(CloudGeneration, OpaqueSquareGivesOnePointPerCellWithImageColour) {
    Pixels source(32, 32, 255, 51);
    auto points = generate(source, noise(128, 128), 32, 2.0, true);
    ASSERT_EQ(points.size(), 1024u);
    for (const auto& p : points) {
        EXPECT_FLOAT_EQ(p.a2.r, 0.2f);
        EXPECT_FLOAT_EQ(p.a2.a, 1.0f);
        EXPECT_FLOAT_EQ(p.a0.w, 1.0f);
        EXPECT_FLOAT_EQ(p.a1.w, 1.0f);
    }
    // The palette starts at t = 0 and runs over the points in order.
    glm::vec3 first = 0.5f + 0.5f * glm::cos(6.28316f * glm::vec3(0.8f, 0.9f, 0.3f));
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(points[0].a3[c], first[c], 1e-5f);
    EXPECT_EQ(generate(source, noise(128, 128), 0, 2.0, true).size(), 0u);
}

TEST(CloudGeneration, PositionsStayInBounds) {
    struct Case {
        int width, height;
        double radius;
        bool barrel;
    };
    // The 64 x 32 image reaches |u| = 1, where the bow has no real depth.
    const Case cases[] = {
        {32, 32, 2.0, true}, {64, 32, 3.0, true}, {64, 32, 3.0, false}, {20, 40, 1.0, true}};
    for (const Case& c : cases) {
        auto points =
            generate(Pixels(c.width, c.height, 255), noise(128, 128), 24, c.radius, c.barrel);
        ASSERT_FALSE(points.empty());
        float r = static_cast<float>(c.radius);
        float halfWidth = r * c.width / (2.0f * c.height);
        for (const auto& p : points) {
            ASSERT_FALSE(std::isnan(p.a0.z));
            EXPECT_GE(p.a0.x, -halfWidth);
            EXPECT_LT(p.a0.x, halfWidth);
            EXPECT_GE(p.a0.y, -r / 2);
            EXPECT_LT(p.a0.y, r / 2);
            EXPECT_LE(std::abs(p.a0.z), 0.1f * r + 1e-6f);
        }
    }
}

TEST(CloudGeneration, WideImageGridCoversTheLowerLeftBeforeJitter) {
    // Zero jitter: every point sits on its cell origin.
    Pixels flat(128, 128, 255, 0);
    auto points = generate(Pixels(64, 32, 255), flat, 8, 1.0, false);
    // Eight rows i, 8 / 2 = 4 columns j.
    ASSERT_EQ(points.size(), 32u);
    for (const auto& p : points) {
        float x = p.a0.x * 32.0f + 32.0f;
        float y = p.a0.y * 32.0f + 16.0f;
        EXPECT_GE(x, 0.0f);
        EXPECT_LT(x, 32.0f);
        EXPECT_GE(y, 0.0f);
        EXPECT_LT(y, 16.0f);
    }
}

TEST(CloudGeneration, SmallBlueNoiseIsNeverReadPast) {
    // A 2 x 2 image of zero jitter; picks near the top of rand()'s range would index far past
    // it, and past 32-bit signed range once the cell terms are added.
    Pixels tiny(2, 2, 255, 0);
    auto high = [] { return INT_MAX; };
    auto points = generate(Pixels(16, 16, 255), tiny, 16, 1.0, false, high);
    ASSERT_EQ(points.size(), 256u);
    // Zero jitter puts the point of cell (i, j) on pixel (j, i), in i-major order.
    for (std::size_t k = 0; k < points.size(); ++k) {
        EXPECT_FLOAT_EQ(points[k].a0.x * 16.0f + 8.0f, float(k % 16)) << k;
        EXPECT_FLOAT_EQ(points[k].a0.y * 16.0f + 8.0f, float(k / 16)) << k;
    }
    Pixels empty(0, 0, 255);
    EXPECT_TRUE(generate(Pixels(16, 16, 255), empty, 16, 1.0, false).empty());
}

TEST(CloudGeneration, OffsetsSpreadLikeDeviationTwoAndDepthsFollowTheEngine) {
    auto points = generate(Pixels(32, 32, 255), noise(128, 128), 32, 2.0, false);
    double sum = 0.0, squares = 0.0;
    for (const auto& p : points) {
        for (int c = 0; c < 3; ++c) {
            sum += p.a1[c];
            squares += double(p.a1[c]) * p.a1[c];
        }
    }
    double n = 3.0 * points.size();
    double mean = sum / n;
    EXPECT_NEAR(mean, 0.0, 0.2);
    EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 2.0, 0.15);

    // Same picks, other engine seed: same layout, other depths.
    std::mt19937 other(99);
    Pixels source(32, 32, 255);
    Pixels blueNoise = noise(128, 128);
    auto again =
        generateCloud(source.image(), blueNoise.image(), {32, 2.0, false}, other, Sequence{});
    ASSERT_EQ(again.size(), points.size());
    int depthDiffers = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(again[k].a0.x, points[k].a0.x);
        EXPECT_EQ(again[k].a0.y, points[k].a0.y);
        depthDiffers += again[k].a0.z != points[k].a0.z;
    }
    EXPECT_GT(depthDiffers, 0);
}

} // namespace
