#pragma once

#include <memory>
#include <string>

// An image file decoded to four channels, bottom row first as GL's texture origin expects;
// the decoded pixels are freed with the object.
class DecodedImage {
public:
    // 8-bit RGBA.
    static DecodedImage load(const std::string& file);
    // 32-bit float RGBA (8-bit files are converted with the decoder's gamma of 2.2).
    static DecodedImage loadFloat(const std::string& file);

    explicit operator bool() const { return pixels != nullptr; }
    int width() const { return w; }
    int height() const { return h; }
    const void* data() const { return pixels.get(); }

private:
    struct Free {
        void operator()(void* p) const;
    };
    std::unique_ptr<void, Free> pixels;
    int w = 0;
    int h = 0;
};
