#pragma once

#include "gl/Texture.h"

#include <string>

// A GL_TEXTURE_1D texture with immutable storage.
class Texture1D : public Texture {
public:
    explicit Texture1D(std::string name);
    explicit Texture1D(const char* name);

    std::string getSizeString() override;

    virtual bool storage(GLsizei levels, GLenum internalFormat, GLsizei width);
    virtual bool storage(GLenum internalFormat, GLsizei width);
    virtual bool subImage(GLint level, GLint xoffset, GLsizei width, GLenum format, GLenum type,
                          const void* pixels);
    // Allocates width texels of the image and uploads its bottom row.
    virtual bool loadFromFile(const std::string& file, bool mipmaps, bool srgb);
    virtual bool loadFromFileFloat(const std::string& file, GLenum internalFormat, bool mipmaps);
};
