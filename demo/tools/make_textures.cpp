// Generates the shared post-processing textures of the sample production:
//   dither.png     8x8 ordered (Bayer) dither thresholds, tiled by the glitch pass
//   blueNoise.png  128x128 blue noise by void-and-cluster (toroidal Gaussian energy)
//   bloomMask.png  256x256 lens-dirt mask: soft blotches over a dim base, tiling
// Build and run: tools/make_textures.sh (g++ and libstb-dev's compiled stb_image_write).
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

bool writeGray(const std::string& path, int w, int h, const std::vector<std::uint8_t>& px) {
    if (!stbi_write_png(path.c_str(), w, h, 1, px.data(), w)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

std::vector<std::uint8_t> bayer(int n) {
    // Recursive construction: M(2n) = [4M, 4M+2; 4M+3, 4M+1].
    std::vector<int> m{0};
    for (int size = 1; size < n; size *= 2) {
        std::vector<int> next(4 * size * size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                int v = 4 * m[y * size + x];
                next[y * 2 * size + x] = v;
                next[y * 2 * size + x + size] = v + 2;
                next[(y + size) * 2 * size + x] = v + 3;
                next[(y + size) * 2 * size + x + size] = v + 1;
            }
        m = std::move(next);
    }
    std::vector<std::uint8_t> out(m.size());
    for (std::size_t i = 0; i < m.size(); ++i)
        out[i] = static_cast<std::uint8_t>((m[i] * 2 + 1) * 255 / (2 * n * n));
    return out;
}

// Void-and-cluster: ranks every pixel so that each prefix of the ranking is evenly spread.
class VoidAndCluster {
public:
    explicit VoidAndCluster(int size) : n(size), energy(size * size, 0.0), on(size * size, 0) {
        const double sigma = 1.5;
        for (int d = -radius; d <= radius; ++d) kernel.push_back(std::exp(-d * d / (2 * sigma * sigma)));
    }

    std::vector<std::uint8_t> run(unsigned seed) {
        const int count = n * n;
        std::mt19937 rng(seed);
        // Initial binary pattern: ~10% random points, relaxed until no cluster/void swap helps.
        for (int placed = 0; placed < count / 10;) {
            int i = static_cast<int>(rng() % count);
            if (!on[i]) toggle(i), ++placed;
        }
        for (int guard = 0; guard < 4 * count; ++guard) {
            int cluster = tightestCluster();
            toggle(cluster);
            int gap = largestVoid();
            if (gap == cluster) {
                toggle(cluster);
                break;
            }
            toggle(gap);
        }
        std::vector<int> rank(count, 0);
        std::vector<char> initial = on;
        std::vector<double> initialEnergy = energy;
        int ones = static_cast<int>(std::count(on.begin(), on.end(), 1));
        // Phase 1: remove the tightest clusters of the initial pattern, ranks ones-1 down to 0.
        for (int r = ones - 1; r >= 0; --r) {
            int i = tightestCluster();
            toggle(i);
            rank[i] = r;
        }
        on = initial;
        energy = initialEnergy;
        // Phase 2 and 3: fill the largest voids, ranks ones up to count-1.
        for (int r = ones; r < count; ++r) {
            int i = largestVoid();
            toggle(i);
            rank[i] = r;
        }
        std::vector<std::uint8_t> out(count);
        for (int i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(rank[i] * 256 / count);
        return out;
    }

private:
    void toggle(int i) {
        on[i] = !on[i];
        double sign = on[i] ? 1.0 : -1.0;
        int x0 = i % n, y0 = i / n;
        for (int dy = -radius; dy <= radius; ++dy) {
            int y = (y0 + dy + n) % n;
            for (int dx = -radius; dx <= radius; ++dx) {
                int x = (x0 + dx + n) % n;
                energy[y * n + x] += sign * kernel[dy + radius] * kernel[dx + radius];
            }
        }
    }
    int tightestCluster() const {
        int best = -1;
        for (int i = 0; i < n * n; ++i)
            if (on[i] && (best < 0 || energy[i] > energy[best])) best = i;
        return best;
    }
    int largestVoid() const {
        int best = -1;
        for (int i = 0; i < n * n; ++i)
            if (!on[i] && (best < 0 || energy[i] < energy[best])) best = i;
        return best;
    }

    static constexpr int radius = 6;
    int n;
    std::vector<double> kernel;
    std::vector<double> energy;
    std::vector<char> on;
};

std::vector<std::uint8_t> bloomMask(int size, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> v(size * size, 0.25);
    // Soft dirt blotches of varied size, wrapped so the mask tiles.
    for (int b = 0; b < 60; ++b) {
        double cx = u(rng) * size, cy = u(rng) * size;
        double r = (0.02 + 0.08 * u(rng)) * size, a = 0.2 + 0.6 * u(rng);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double dx = std::remainder(x - cx, size), dy = std::remainder(y - cy, size);
                double d = std::sqrt(dx * dx + dy * dy) / r;
                if (d < 1.0) v[y * size + x] += a * (1.0 - d * d) * (1.0 - d * d);
            }
    }
    std::vector<std::uint8_t> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        out[i] = static_cast<std::uint8_t>(std::clamp(v[i], 0.0, 1.0) * 255.0 + 0.5);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "textures";
    bool ok = writeGray(dir + "/dither.png", 8, 8, bayer(8));
    ok = writeGray(dir + "/blueNoise.png", 128, 128, VoidAndCluster(128).run(7)) && ok;
    ok = writeGray(dir + "/bloomMask.png", 256, 256, bloomMask(256, 11)) && ok;
    return ok ? 0 : 1;
}
