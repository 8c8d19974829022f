// Generates the images of the sample production's sprite-field and free-direction parts:
//   freedir.png           128x128 tiling pattern of rings and a checker, sampled by the planes
//   sprite.png            32x32 soft round sprite (white, alpha falls off from the centre)
//   cloud_starfield.png   64x64 five-pointed star, opaque inside, transparent outside
//   cloud_amigafield.png  64x64 red and white checkered ball, opaque inside
// Build and run: tools/make_part_images.sh (g++ and libstb-dev's compiled stb_image_write).
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

struct Image {
    int width;
    int height;
    std::vector<std::uint8_t> rgba;
    Image(int w, int h) : width(w), height(h), rgba(std::size_t(w) * h * 4, 0) {}
    void set(int x, int y, double r, double g, double b, double a) {
        std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
        double channels[4] = {r, g, b, a};
        for (int c = 0; c < 4; ++c) {
            p[c] =
                static_cast<std::uint8_t>(std::lround(std::clamp(channels[c], 0.0, 1.0) * 255.0));
        }
    }
};

bool write(const std::string& folder, const char* name, const Image& image) {
    std::string path = folder + "/" + name;
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                        image.width * 4)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

Image freedirPattern() {
    Image image(128, 128);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            double u = (x + 0.5) / image.width - 0.5;
            double v = (y + 0.5) / image.height - 0.5;
            double rings = 0.5 + 0.5 * std::cos(std::hypot(u, v) * 2.0 * pi * 6.0);
            bool checker = ((x / 16) + (y / 16)) % 2 == 0;
            double base = checker ? 0.85 : 0.25;
            image.set(x, y, base * (0.4 + 0.6 * rings), base * 0.5 + 0.3 * rings,
                      0.3 + 0.7 * (1.0 - rings) * base, 1.0);
        }
    }
    return image;
}

Image softSprite() {
    Image image(32, 32);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            double r = std::hypot((x + 0.5) / 16.0 - 1.0, (y + 0.5) / 16.0 - 1.0);
            double a = std::pow(std::max(0.0, 1.0 - r), 1.5);
            image.set(x, y, 1.0, 1.0, 1.0, a);
        }
    }
    return image;
}

Image star() {
    Image image(64, 64);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            double u = (x + 0.5) / 32.0 - 1.0;
            double v = (y + 0.5) / 32.0 - 1.0;
            double angle = std::atan2(v, u);
            double r = std::hypot(u, v);
            // Radius of the star's outline at this angle: between 0.4 and 0.95, five points.
            double outline =
                0.4 + 0.55 * std::pow(0.5 + 0.5 * std::cos(5.0 * (angle - pi / 2)), 3.0);
            bool inside = r < outline;
            image.set(x, y, 1.0, 0.85 - 0.4 * r, 0.3 + 0.5 * r, inside ? 1.0 : 0.0);
        }
    }
    return image;
}

Image checkeredBall() {
    Image image(64, 64);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            double u = (x + 0.5) / 32.0 - 1.0;
            double v = (y + 0.5) / 32.0 - 1.0;
            double r2 = u * u + v * v;
            if (r2 >= 0.9) {
                image.set(x, y, 0.0, 0.0, 0.0, 0.0);
                continue;
            }
            // Latitude and longitude of the sphere point under the pixel, eight tiles around.
            double z = std::sqrt(1.0 - r2 / 0.9);
            double longitude = std::atan2(u, z);
            double latitude = std::asin(v / std::sqrt(0.9));
            bool red =
                (int(std::floor(longitude * 8.0 / pi)) + int(std::floor(latitude * 8.0 / pi))) %
                    2 !=
                0;
            double shade = 0.55 + 0.45 * z;
            image.set(x, y, shade, red ? 0.1 * shade : shade, red ? 0.1 * shade : shade, 1.0);
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : ".";
    bool ok = write(folder, "freedir.png", freedirPattern()) &&
              write(folder, "sprite.png", softSprite()) &&
              write(folder, "cloud_starfield.png", star()) &&
              write(folder, "cloud_amigafield.png", checkeredBall());
    return ok ? 0 : 1;
}
