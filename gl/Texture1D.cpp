/*
 * Wraps a GL_TEXTURE_1D with immutable storage through direct-state-access calls. Storage must
 * come before any upload, and it records the width, the internal format and a size of {width, 1,
 * 1}. Both file loaders share one helper that decodes, allocates and uploads, so a texture can be
 * loaded only once, because GL does not allow immutable storage to be given again.
 */
#include "gl/Texture1D.h"

#include "gl/DecodedImage.h"
#include "gl/glCheck.h"
#include "gl/mipLevelCount.h"

Texture1D::Texture1D(std::string name) : Texture(GL_TEXTURE_1D, std::move(name)) {}

Texture1D::Texture1D(const char* name) : Texture1D(std::string(name)) {}

std::string Texture1D::getSizeString() {
    return std::to_string(size.x);
}

// Size and format are recorded even when GL rejects the call, so the returned flag is the only
// sign of failure.
bool Texture1D::storage(GLsizei levels, GLenum internalFormat, GLsizei width) {
    glTextureStorage1D(handle, levels, internalFormat, width);
    size = {width, 1, 1};
    this->internalFormat = internalFormat;
    return glSucceeded();
}

// The level count comes from mipLevelCount: a width of 300 gives ceil(log2 300) = 9 levels, and a
// width of 256 gives 8.
bool Texture1D::storage(GLenum internalFormat, GLsizei width) {
    return storage(mipLevelCount(width), internalFormat, width);
}

bool Texture1D::subImage(GLint level, GLint xoffset, GLsizei width, GLenum format, GLenum type,
                         const void* pixels) {
    glTextureSubImage1D(handle, level, xoffset, width, format, type, pixels);
    return glSucceeded();
}

namespace {

// Allocates the image's width and uploads the first decoded row (the picture's bottom row).
bool uploadBottomRow(Texture1D& texture, const DecodedImage& image, GLenum internalFormat,
                     GLenum type, bool mipmaps) {
    if (!image)
        return false;
    // The storage call reads the error flag itself, so its result joins the final test.
    const bool allocated =
        texture.storage(mipmaps ? mipLevelCount(image.width()) : 1, internalFormat, image.width());
    glTextureSubImage1D(texture.getHandle(), 0, 0, image.width(), GL_RGBA, type, image.data());
    // Level 0 must already hold data before the other levels are derived from it.
    if (mipmaps)
        glGenerateTextureMipmap(texture.getHandle());
    return glSucceeded() && allocated;
}

} // namespace

bool Texture1D::loadFromFile(const std::string& file, bool mipmaps, bool srgb) {
    return uploadBottomRow(*this, DecodedImage::load(file), srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8,
                           GL_UNSIGNED_BYTE, mipmaps);
}

bool Texture1D::loadFromFileFloat(const std::string& file, GLenum internalFormat, bool mipmaps) {
    return uploadBottomRow(*this, DecodedImage::loadFloat(file), internalFormat, GL_FLOAT, mipmaps);
}
