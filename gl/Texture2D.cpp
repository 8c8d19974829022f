/*
 * Wraps a 2D or 2D multisample texture with immutable storage. The vector overloads unpack into
 * width and height forms, and every storage path records a size of {width, height, 1} and the
 * internal format before it reports the GL error state. The file loaders decode an image, allocate
 * storage of its size, upload all of it at level 0 and can then derive mipmaps. Storage must exist
 * before subImage, and a texture that already has storage cannot be loaded again.
 */
#include "gl/Texture2D.h"

#include "gl/DecodedImage.h"
#include "gl/glCheck.h"
#include "gl/mipLevelCount.h"

Texture2D::Texture2D(std::string name) : Texture(GL_TEXTURE_2D, std::move(name)) {}

Texture2D::Texture2D(const char* name) : Texture2D(std::string(name)) {}

// Lets a caller choose another target, such as a multisample one, for the same storage code.
Texture2D::Texture2D(GLenum target, std::string name) : Texture(target, std::move(name)) {}

std::string Texture2D::getSizeString() {
    return std::to_string(size.x) + "x" + std::to_string(size.y);
}

bool Texture2D::storage(GLsizei levels, GLenum internalFormat, const glm::ivec2& size) {
    return storage(levels, internalFormat, size.x, size.y);
}

bool Texture2D::storage(GLsizei levels, GLenum internalFormat, GLsizei width, GLsizei height) {
    glTextureStorage2D(handle, levels, internalFormat, width, height);
    size = {width, height, 1};
    this->internalFormat = internalFormat;
    return glSucceeded();
}

bool Texture2D::storage(GLenum internalFormat, const glm::ivec2& size) {
    return storage(internalFormat, size.x, size.y);
}

bool Texture2D::storage(GLenum internalFormat, GLsizei width, GLsizei height) {
    // A 640 x 480 texture counts its larger side, so it gets ceil(log2 640) = 10 levels.
    return storage(mipLevelCount(width, height), internalFormat, width, height);
}

bool Texture2D::storageMultisample(GLsizei levels, GLsizei samples, GLenum internalFormat,
                                   const glm::ivec2& size, bool fixedSampleLocations) {
    return storageMultisample(levels, samples, internalFormat, size.x, size.y,
                              fixedSampleLocations);
}

// The level count is ignored, because multisample storage has no mipmaps; GL takes only the sample
// count and the fixed-locations flag.
bool Texture2D::storageMultisample(GLsizei, GLsizei samples, GLenum internalFormat, GLsizei width,
                                   GLsizei height, bool fixedSampleLocations) {
    glTextureStorage2DMultisample(handle, samples, internalFormat, width, height,
                                  fixedSampleLocations ? GL_TRUE : GL_FALSE);
    size = {width, height, 1};
    this->internalFormat = internalFormat;
    return glSucceeded();
}

bool Texture2D::subImage(GLint level, const glm::ivec2& offset, const glm::ivec2& size,
                         GLenum format, GLenum type, const void* pixels) {
    return subImage(level, offset.x, offset.y, size.x, size.y, format, type, pixels);
}

bool Texture2D::subImage(GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                         GLenum format, GLenum type, const void* pixels) {
    glTextureSubImage2D(handle, level, x, y, width, height, format, type, pixels);
    return glSucceeded();
}

namespace {

// Allocates storage of the image's size and uploads the whole image at level 0.
bool allocateAndUpload(Texture2D& texture, const DecodedImage& image, GLenum internalFormat,
                       GLenum type, bool mipmaps) {
    if (!image)
        return false;
    const int w = image.width(), h = image.height();
    // The storage call reads the error flag itself, so its result joins the final test.
    const bool allocated = texture.storage(mipmaps ? mipLevelCount(w, h) : 1, internalFormat, w, h);
    // The source is always read as RGBA of the given component type, whatever internal format was
    // chosen.
    glTextureSubImage2D(texture.getHandle(), 0, 0, 0, w, h, GL_RGBA, type, image.data());
    if (mipmaps)
        glGenerateTextureMipmap(texture.getHandle());
    return glSucceeded() && allocated;
}

} // namespace

bool Texture2D::loadFromFile(std::string file, bool mipmaps, bool srgb) {
    // This is set before loading, so the viewer flag follows the request even when decoding fails;
    // the float loader leaves it unchanged.
    displaySettings.srgb = srgb;
    return allocateAndUpload(*this, DecodedImage::load(file), srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8,
                             GL_UNSIGNED_BYTE, mipmaps);
}

bool Texture2D::loadFromFileFloat(std::string file, GLenum internalFormat, bool mipmaps) {
    return allocateAndUpload(*this, DecodedImage::loadFloat(file), internalFormat, GL_FLOAT,
                             mipmaps);
}
