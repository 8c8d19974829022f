/*
 * Decodes an image file with stb_image into four-channel pixels, as bytes or floats, and turns
 * vertical flipping on before each decode; the Free deleter returns the pixels to stbi_image_free
 * when the image is destroyed.
 */
#include "gl/DecodedImage.h"

#include <stb_image.h>

void DecodedImage::Free::operator()(void* p) const {
    stbi_image_free(p);
}

DecodedImage DecodedImage::load(const std::string& file) {
    DecodedImage image;
    // The flip setting is process-wide; every loader sets it before decoding.
    stbi_set_flip_vertically_on_load(1);
    int channels = 0;
    image.pixels.reset(stbi_load(file.c_str(), &image.w, &image.h, &channels, 4));
    return image;
}

DecodedImage DecodedImage::loadFloat(const std::string& file) {
    DecodedImage image;
    stbi_set_flip_vertically_on_load(1);
    int channels = 0;
    image.pixels.reset(stbi_loadf(file.c_str(), &image.w, &image.h, &channels, 4));
    return image;
}
