/*
 * Wraps a cube map whose six faces share 2D immutable storage and are addressed as z offsets 0 to
 * 5 in direct-state-access 3D uploads. Storage records a size of {width, height, 6}. The
 * single-face loaders decode one file and upload it to level 0 of its face. The six-face loaders
 * call them in order with mipmaps off and generate mipmaps once at the end. Only the float face
 * loader allocates storage itself, when none is recorded yet; the byte loaders need storage made
 * beforehand.
 */
#include "gl/TextureCube.h"

#include "gl/DecodedImage.h"
#include "gl/glCheck.h"
#include "gl/mipLevelCount.h"

TextureCube::TextureCube(GLenum target, std::string name) : Texture(target, std::move(name)) {}

std::string TextureCube::getSizeString() {
    return std::to_string(size.x) + "x" + std::to_string(size.y);
}

bool TextureCube::storage(GLsizei levels, GLenum internalFormat, const glm::ivec2& size) {
    return storage(levels, internalFormat, size.x, size.y);
}

bool TextureCube::storage(GLsizei levels, GLenum internalFormat, GLsizei width, GLsizei height) {
    // A cube map takes 2D storage: six faces of width x height.
    glTextureStorage2D(handle, levels, internalFormat, width, height);
    size = {width, height, 6};
    this->internalFormat = internalFormat;
    return glSucceeded();
}

bool TextureCube::storage(GLenum internalFormat, const glm::ivec2& size) {
    return storage(internalFormat, size.x, size.y);
}

bool TextureCube::storage(GLenum internalFormat, GLsizei width, GLsizei height) {
    return storage(mipLevelCount(width, height), internalFormat, width, height);
}

bool TextureCube::subImage(GLint level, GLint x, GLint y, GLint face, GLsizei width, GLsizei height,
                           GLsizei depth, GLenum format, GLenum type, const void* pixels) {
    glTextureSubImage3D(handle, level, x, y, face, width, height, depth, format, type, pixels);
    return glSucceeded();
}

namespace {

// Callers check the image first, and this helper reads its size and data without testing it.
bool uploadFace(GLuint handle, const DecodedImage& image, int face, GLenum type, bool mipmaps) {
    glTextureSubImage3D(handle, 0, 0, 0, face, image.width(), image.height(), 1, GL_RGBA, type,
                        image.data());
    if (mipmaps)
        glGenerateTextureMipmap(handle);
    return glSucceeded();
}

} // namespace

bool TextureCube::loadFacesFromFile(const std::array<std::string, 6>& files, bool mipmaps, bool) {
    for (int face = 0; face < 6; ++face) {
        // Mipmaps stay off for each face, so the levels are derived once, after all six faces hold
        // data.
        if (!loadFaceFromFile(files[face], face, false, true))
            return false;
    }
    if (mipmaps)
        glGenerateTextureMipmap(handle);
    return glSucceeded();
}

bool TextureCube::loadFaceFromFile(std::string file, int face, bool mipmaps, bool) {
    displaySettings.layer = 0;
    const DecodedImage image = DecodedImage::load(file);
    if (!image)
        return false;
    return uploadFace(handle, image, face, GL_UNSIGNED_BYTE, mipmaps);
}

bool TextureCube::loadFacesFromFileFloat(const std::array<std::string, 6>& files,
                                         GLenum internalFormat, bool mipmaps) {
    for (int face = 0; face < 6; ++face) {
        // The first face to load allocates storage when the cube has none, and later faces reuse
        // it.
        if (!loadFaceFromFileFloat(files[face], face, internalFormat, false))
            return false;
    }
    if (mipmaps)
        glGenerateTextureMipmap(handle);
    return glSucceeded();
}

bool TextureCube::loadFaceFromFileFloat(std::string file, int face, GLenum internalFormat,
                                        bool mipmaps) {
    const DecodedImage image = DecodedImage::loadFloat(file);
    if (!image)
        return false;
    bool allocated = true;
    // A recorded internal format of 0 means no storage call has run yet. For example, a 512 x 512
    // face with mipmaps gets ceil(log2 512) = 9 levels.
    if (this->internalFormat == 0) {
        const int w = image.width(), h = image.height();
        // The storage call reads the error flag itself, so its result joins the final test.
        allocated = storage(mipmaps ? mipLevelCount(w, h) : 1, internalFormat, w, h);
    }
    return uploadFace(handle, image, face, GL_FLOAT, mipmaps) && allocated;
}
