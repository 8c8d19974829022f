#pragma once

#include "gl/Texture.h"

#include <glm/vec3.hpp>

#include <string>

// A 3D or layered (array) texture with immutable storage.
class Texture3D : public Texture {
public:
    Texture3D(GLenum target, std::string name);

    std::string getSizeString() override;

    virtual bool storage(GLsizei levels, GLenum internalFormat, const glm::ivec3& size);
    virtual bool storage(GLsizei levels, GLenum internalFormat, GLsizei width, GLsizei height,
                         GLsizei depth);
    virtual bool storage(GLenum internalFormat, const glm::ivec3& size);
    virtual bool storage(GLenum internalFormat, GLsizei width, GLsizei height, GLsizei depth);
    virtual bool subImage(GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height,
                          GLsizei depth, GLenum format, GLenum type, const void* pixels);
    // Loaders upload into existing storage. A strip is a picture of `layers` tiles stacked
    // vertically; layer 0 is the bottom tile.
    virtual bool loadLayerFromFile(std::string file, int layer, bool mipmaps, bool srgb);
    virtual bool loadStripFromFile(std::string file, int layers, bool mipmaps, bool srgb);
    virtual bool loadLayerFromFileFloat(std::string file, int layer, GLenum internalFormat,
                                        bool mipmaps);
    virtual bool loadStripFromFileFloat(std::string file, int layers, GLenum internalFormat,
                                        bool mipmaps);
};
