/*
 * Binds GL framebuffer 0 and takes its viewport and size from the demo window, marking itself
 * current so that isBound and other readers of currentFramebuffer see it.
 */
#include "gl/DefaultFramebuffer.h"

#include "gl/glCheck.h"
#include "runtime/DemoWindow.h"

DefaultFramebuffer* fbDefault = nullptr;

bool DefaultFramebuffer::create(GLenum) {
    return true;
}

bool DefaultFramebuffer::bind(GLenum target) {
    glBindFramebuffer(target, 0);
    if (!glSucceeded()) {
        return false;
    }
    // currentFramebuffer changes only after a successful bind.
    currentFramebuffer = this;
    const glm::ivec4 viewport = demoWindow.getViewport();
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
    return true;
}

glm::ivec3 DefaultFramebuffer::getSize() {
    const glm::ivec2 render = demoWindow.getRenderSize();
    return {render.x, render.y, 0};
}

bool DefaultFramebuffer::isBound() {
    return currentFramebuffer == this;
}
