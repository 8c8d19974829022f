/*
 * Samples an RGBA image into a point cloud in two passes. The first walks a grid whose cell size
 * comes from count and the aspect ratio. For each cell it tries up to cloudTriesPerCell ever wider
 * blue-noise jitters and keeps the first opaque pixel, placed in a plane centred on the origin
 * with a random depth drawn from `engine`. The second pass goes through the kept points in order,
 * giving each a random offset from the same engine and a cosine palette colour. `pick` is used
 * only for the blue-noise indices, two calls per try.
 */
#include "nodes/CloudGeneration.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>

namespace {

struct KeptPoint {
    glm::vec4 position;
    glm::vec4 colour;
};

// The index is widened before the multiply by 4, so indices past 2^30 do not wrap; callers keep it
// below width·height.
const std::uint8_t* pixelAt(const CloudImage& image, std::uint32_t index) {
    return image.pixels + std::size_t{index} * 4;
}

} // namespace

std::vector<CloudVertex> generateCloud(const CloudImage& source, const CloudImage& blueNoise,
                                       const CloudSettings& settings, std::mt19937& engine,
                                       const std::function<int()>& pick) {
    std::vector<CloudVertex> vertices;
    if (!source.pixels || source.width <= 0 || source.height <= 0 || !blueNoise.pixels ||
        blueNoise.width <= 0 || blueNoise.height <= 0) {
        return vertices;
    }
    // The picks are 14 bits wide; a smaller blue-noise image wraps instead of being overrun.
    std::uint32_t noisePixels = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        std::uint64_t(blueNoise.width) * std::uint64_t(blueNoise.height), cloudBlueNoisePixels));
    auto noiseIndex = [&](std::uint32_t i, std::uint32_t j) {
        // Unsigned so that a large grid wraps instead of overflowing.
        std::uint32_t k = static_cast<std::uint32_t>(pick()) + i * j + j + i;
        // e.g. a 64x64 noise image gives noisePixels 4096; pick 5000 with i 2 and j 3 gives k
        // 5011, then 5011 % 16384 = 5011 and 5011 % 4096 = 915.
        return (k % cloudBlueNoisePixels) % noisePixels;
    };

    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const std::uint32_t w = static_cast<std::uint32_t>(source.width);
    const std::uint32_t h = static_cast<std::uint32_t>(source.height);
    const float n = static_cast<float>(settings.count);
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    // e.g. a 200x100 image with count 10 gives aspect 2 and cell (20, 5); j then runs 0..4 (below
    // n/aspect = 5) and i runs 0..9.
    const glm::vec2 cell(static_cast<float>(w) / n, (static_cast<float>(h) / aspect) / n);
    const float radius = static_cast<float>(settings.radius);

    std::vector<KeptPoint> kept;
    for (std::uint32_t i = 0; i < settings.count; ++i) {
        for (std::uint32_t j = 0; static_cast<float>(j) < n / aspect; ++j) {
            std::uint32_t s = 4;
            for (int tries = cloudTriesPerCell; tries > 0; --tries) {
                float gx = static_cast<float>(pixelAt(blueNoise, noiseIndex(i, j))[1]) / 255.0f;
                float bx = static_cast<float>(pixelAt(blueNoise, noiseIndex(i, j))[2]) / 255.0f;
                // Float products of at most s fit in 32 bits while s does; past that the
                // conversion would overflow, so the jitter wraps like the step does.
                float fs = static_cast<float>(s);
                auto jitterX = static_cast<std::uint32_t>(
                    static_cast<std::uint64_t>(std::trunc(bx * fs)) & 0xFFFFFFFFu);
                auto jitterY = static_cast<std::uint32_t>(
                    static_cast<std::uint64_t>(std::trunc(gx * fs)) & 0xFFFFFFFFu);
                // It grows after the jitter is taken, so successive tries reach at most 4, 9, 19,
                // 39 … pixels.
                s = 2 * s + 1;
                auto baseX = static_cast<std::uint32_t>(static_cast<float>(j) * cell.x);
                auto baseY = static_cast<std::uint32_t>(static_cast<float>(i) * cell.y);
                std::uint32_t x = (baseX + jitterX) % w;
                std::uint32_t y = (baseY + jitterY) % h;
                const std::uint8_t* pixel = pixelAt(source, y * w + x);
                if (pixel[3] <= cloudAlphaThreshold) {
                    continue;
                }
                // Both axes divide by h, so height spans [-0.5, 0.5) and width ±aspect/2; e.g. w
                // 200, h 100 and x 150 give u 0.5.
                double u = (static_cast<double>(x) - static_cast<double>(w / 2)) / h;
                double v = (static_cast<double>(y) - static_cast<double>(h / 2)) / h;
                float fu = static_cast<float>(u);
                float fv = static_cast<float>(v);
                float z = static_cast<float>(0.1 * uniform(engine));
                if (settings.barrel) {
                    // Past |u| = 1/sqrt(2) (images over 1.41 times as wide as high) the bow
                    // has no real depth: those points lie flat.
                    z *= std::sqrt(std::max(0.0f, 1.0f - 2.0f * fu * fu));
                }
                kept.push_back(
                    {glm::vec4(radius * fu, radius * fv, radius * z, 1.0f),
                     glm::vec4(pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f, 1.0f)});
                // At most one point per cell; a cell whose tries all miss adds none.
                break;
            }
        }
    }

    // Offsets spread like a normal of deviation 2 (the sign of the draw makes no difference).
    std::normal_distribution<double> normal(0.0, 2.0);
    const float total = static_cast<float>(kept.size());
    vertices.reserve(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        auto a = static_cast<float>(normal(engine));
        auto b = static_cast<float>(normal(engine));
        auto c = static_cast<float>(normal(engine));
        float t = static_cast<float>(k) / total;
        glm::vec3 phase = t * glm::vec3(1.0f, 1.0f, 0.5f) + glm::vec3(0.8f, 0.9f, 0.3f);
        // Each channel lies in [0, 1]; at k 0 the phase (0.8, 0.9, 0.3) gives about (0.65, 0.90,
        // 0.35).
        glm::vec3 palette = 0.5f + 0.5f * glm::cos(6.28316f * phase);
        vertices.push_back(
            {kept[k].position, glm::vec4(a, b, c, 1.0f), kept[k].colour, glm::vec4(palette, 1.0f)});
    }
    return vertices;
}
