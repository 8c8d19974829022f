#pragma once

#include "gl/BaseTexture.h"

#include <glm/vec2.hpp>

#include <string>

// A GL renderbuffer. Not a Texture: it cannot be bound, so it must never be handed to the
// debug-interface renderer as an image (recognised by its target GL_RENDERBUFFER).
class Renderbuffer : public BaseTexture {
public:
    explicit Renderbuffer(std::string name);
    explicit Renderbuffer(const char* name);
    ~Renderbuffer() override;

    // The argument is not used.
    bool create(GLenum target) override;
    std::string getSizeString() override;

    // `levels` only keeps the argument lists in step with the texture storage operations.
    virtual bool storage(GLsizei levels, GLenum internalFormat, const glm::ivec2& size);
    virtual bool storage(GLsizei levels, GLenum internalFormat, GLsizei width, GLsizei height);
    virtual bool storageMultisample(GLsizei levels, GLsizei samples, GLenum internalFormat,
                                    const glm::ivec2& size);
    virtual bool storageMultisample(GLsizei levels, GLsizei samples, GLenum internalFormat,
                                    GLsizei width, GLsizei height);
};
