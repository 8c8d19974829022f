#pragma once

#include "gl/IFramebuffer.h"

// The window's framebuffer 0; its viewport is the window's letterbox viewport.
class DefaultFramebuffer final : public IFramebuffer {
public:
    explicit DefaultFramebuffer(std::string name) : IFramebuffer(std::move(name)) {}
    explicit DefaultFramebuffer(const char* name) : DefaultFramebuffer(std::string(name)) {}

    // There is no GL object to make; the handle stays 0.
    bool create(GLenum target) override;
    bool bind(GLenum target) override;
    // The window's render size, depth 0.
    glm::ivec3 getSize() override;
    bool isBound() override;
};

// "fbDefault", made at start-up and never deleted.
extern DefaultFramebuffer* fbDefault;
