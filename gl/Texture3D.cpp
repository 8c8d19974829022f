#include "gl/Texture3D.h"

#include "gl/DecodedImage.h"
#include "gl/glCheck.h"
#include "gl/mipLevelCount.h"

Texture3D::Texture3D(GLenum target, std::string name) : Texture(target, std::move(name)) {}

std::string Texture3D::getSizeString() {
    return std::to_string(size.x) + "x" + std::to_string(size.y);
}

bool Texture3D::storage(GLsizei levels, GLenum internalFormat, const glm::ivec3& size) {
    return storage(levels, internalFormat, size.x, size.y, size.z);
}

bool Texture3D::storage(GLsizei levels, GLenum internalFormat, GLsizei width, GLsizei height,
                        GLsizei depth) {
    glTextureStorage3D(handle, levels, internalFormat, width, height, depth);
    size = {width, height, depth};
    this->internalFormat = internalFormat;
    return glSucceeded();
}

bool Texture3D::storage(GLenum internalFormat, const glm::ivec3& size) {
    return storage(internalFormat, size.x, size.y, size.z);
}

bool Texture3D::storage(GLenum internalFormat, GLsizei width, GLsizei height, GLsizei depth) {
    // Only a 3D texture shrinks in depth; the layers of an array keep their count at every level,
    // so counting them would ask for more levels than the layer size allows.
    const int levels = target == GL_TEXTURE_3D ? mipLevelCount(width, height, depth)
                                               : mipLevelCount(width, height);
    return storage(levels, internalFormat, width, height, depth);
}

bool Texture3D::subImage(GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height,
                         GLsizei depth, GLenum format, GLenum type, const void* pixels) {
    glTextureSubImage3D(handle, level, x, y, z, width, height, depth, format, type, pixels);
    return glSucceeded();
}

namespace {

// Uploads the image into one layer of the existing storage.
bool uploadLayer(GLuint handle, const DecodedImage& image, int layer, GLenum type, bool mipmaps) {
    if (!image)
        return false;
    glTextureSubImage3D(handle, 0, 0, 0, layer, image.width(), image.height(), 1, GL_RGBA, type,
                        image.data());
    if (mipmaps)
        glGenerateTextureMipmap(handle);
    return glSucceeded();
}

// Uploads a vertical strip of `layers` tiles: the decoded rows run bottom to top, so layer 0
// is the bottom tile; rows left over at the top of the picture are not used.
bool uploadStrip(GLuint handle, const DecodedImage& image, int layers, GLenum type, bool mipmaps) {
    // A strip of no layers has no tile height (the division would fault).
    if (!image || layers < 1)
        return false;
    const int tileHeight = image.height() / layers;
    glTextureSubImage3D(handle, 0, 0, 0, 0, image.width(), tileHeight, layers, GL_RGBA, type,
                        image.data());
    if (mipmaps)
        glGenerateTextureMipmap(handle);
    return glSucceeded();
}

} // namespace

bool Texture3D::loadLayerFromFile(std::string file, int layer, bool mipmaps, bool) {
    displaySettings.layer = 0;
    return uploadLayer(handle, DecodedImage::load(file), layer, GL_UNSIGNED_BYTE, mipmaps);
}

bool Texture3D::loadStripFromFile(std::string file, int layers, bool mipmaps, bool srgb) {
    displaySettings.srgb = srgb;
    displaySettings.layer = 0;
    return uploadStrip(handle, DecodedImage::load(file), layers, GL_UNSIGNED_BYTE, mipmaps);
}

bool Texture3D::loadLayerFromFileFloat(std::string file, int layer, GLenum, bool mipmaps) {
    return uploadLayer(handle, DecodedImage::loadFloat(file), layer, GL_FLOAT, mipmaps);
}

bool Texture3D::loadStripFromFileFloat(std::string file, int layers, GLenum, bool mipmaps) {
    return uploadStrip(handle, DecodedImage::loadFloat(file), layers, GL_FLOAT, mipmaps);
}
