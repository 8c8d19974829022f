#pragma once

#include "gl/Texture.h"

#include <glm/vec2.hpp>

#include <string>

// A 2D (or 2D multisample) texture with immutable storage.
class Texture2D : public Texture {
public:
    explicit Texture2D(std::string name);
    explicit Texture2D(const char* name);
    Texture2D(GLenum target, std::string name);

    std::string getSizeString() override;

    virtual bool storage(GLsizei levels, GLenum internalFormat, const glm::ivec2& size);
    virtual bool storage(GLsizei levels, GLenum internalFormat, GLsizei width, GLsizei height);
    virtual bool storage(GLenum internalFormat, const glm::ivec2& size);
    virtual bool storage(GLenum internalFormat, GLsizei width, GLsizei height);
    // `levels` keeps the argument list in step with storage; multisample storage has one level.
    virtual bool storageMultisample(GLsizei levels, GLsizei samples, GLenum internalFormat,
                                    const glm::ivec2& size, bool fixedSampleLocations);
    virtual bool storageMultisample(GLsizei levels, GLsizei samples, GLenum internalFormat,
                                    GLsizei width, GLsizei height, bool fixedSampleLocations);
    virtual bool subImage(GLint level, const glm::ivec2& offset, const glm::ivec2& size,
                          GLenum format, GLenum type, const void* pixels);
    virtual bool subImage(GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                          GLenum format, GLenum type, const void* pixels);
    // Allocates storage of the image's size and uploads it; sets the display sRGB flag.
    virtual bool loadFromFile(std::string file, bool mipmaps, bool srgb);
    virtual bool loadFromFileFloat(std::string file, GLenum internalFormat, bool mipmaps);
};
