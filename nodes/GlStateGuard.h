#pragma once

#include <epoxy/gl.h>
#include <glm/vec4.hpp>

// Records whether blending, depth and stencil tests are enabled and the viewport, disables the
// three tests, and puts all of it back when it goes out of scope (also when a pass throws).
class GlStateGuard {
public:
    GlStateGuard();
    GlStateGuard(const GlStateGuard&) = delete;
    GlStateGuard& operator=(const GlStateGuard&) = delete;
    ~GlStateGuard();

private:
    GLboolean blend = GL_FALSE;
    GLboolean depthTest = GL_FALSE;
    GLboolean stencilTest = GL_FALSE;
    glm::ivec4 viewport{0};
};
