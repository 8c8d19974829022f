#pragma once

#include "gl/Texture.h"

#include <glm/vec2.hpp>

#include <array>
#include <string>

// A cube map with immutable storage; its recorded depth is always 6 faces.
class TextureCube : public Texture {
public:
    TextureCube(GLenum target, std::string name);

    std::string getSizeString() override;

    virtual bool storage(GLsizei levels, GLenum internalFormat, const glm::ivec2& size);
    virtual bool storage(GLsizei levels, GLenum internalFormat, GLsizei width, GLsizei height);
    virtual bool storage(GLenum internalFormat, const glm::ivec2& size);
    virtual bool storage(GLenum internalFormat, GLsizei width, GLsizei height);
    // `face` is the z offset, 0 to 5 in GL order +X, -X, +Y, -Y, +Z, -Z.
    virtual bool subImage(GLint level, GLint x, GLint y, GLint face, GLsizei width, GLsizei height,
                          GLsizei depth, GLenum format, GLenum type, const void* pixels);
    // The six-face loaders stop at the first face that fails.
    virtual bool loadFacesFromFile(const std::array<std::string, 6>& files, bool mipmaps,
                                   bool srgb);
    virtual bool loadFaceFromFile(std::string file, int face, bool mipmaps, bool srgb);
    virtual bool loadFacesFromFileFloat(const std::array<std::string, 6>& files,
                                        GLenum internalFormat, bool mipmaps);
    // Allocates storage from the first image when the cube has none yet.
    virtual bool loadFaceFromFileFloat(std::string file, int face, GLenum internalFormat,
                                       bool mipmaps);
};
