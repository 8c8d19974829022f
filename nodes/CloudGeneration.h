#pragma once

#include "gl/VertexTypes.h"

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

// Turns an RGBA image into a point cloud: a coarse grid of cells, each moved by a growing
// blue-noise jitter until it lands on an opaque pixel, laid in a plane centred on the origin.

// Pixels as 32-bit RGBA words read bytewise (byte 0 red .. byte 3 alpha), row 0 at the bottom.
struct CloudImage {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

struct CloudSettings {
    unsigned count = 0;  // grid resolution n
    double radius = 2.0; // scale of the cloud
    bool barrel = false; // bow the depth jitter
};

// Blue-noise picks index at most this many pixels, wrapped to a smaller image.
constexpr std::uint32_t cloudBlueNoisePixels = 16384;
// Alpha bytes above this are opaque enough to place a point.
constexpr std::uint8_t cloudAlphaThreshold = 220;
// Jitter tries per cell before the cell is given up.
constexpr int cloudTriesPerCell = 99;

// The points of `source`, one CloudVertex each (position, random offset, image colour, palette
// colour). `pick` stands for the C runtime's rand(): it chooses the blue-noise pixels, so the
// xy layout repeats when its sequence does; `engine` draws depths and offsets. An empty source
// or blue-noise image gives no points.
std::vector<CloudVertex> generateCloud(const CloudImage& source, const CloudImage& blueNoise,
                                       const CloudSettings& settings, std::mt19937& engine,
                                       const std::function<int()>& pick);
