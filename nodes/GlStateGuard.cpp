/*
 * The constructor snapshots the three capability flags and the viewport before disabling the
 * tests; the destructor re-enables only the tests that were on and restores the exact viewport.
 */
#include "nodes/GlStateGuard.h"

#include <glm/gtc/type_ptr.hpp>

GlStateGuard::GlStateGuard() {
    blend = glIsEnabled(GL_BLEND);
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    stencilTest = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_VIEWPORT, glm::value_ptr(viewport));
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
}

GlStateGuard::~GlStateGuard() {
    if (blend)
        glEnable(GL_BLEND);
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    if (stencilTest)
        glEnable(GL_STENCIL_TEST);
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
}
