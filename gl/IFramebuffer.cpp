/*
 * Gives each framebuffer method a failing default of false, status 0 or a zero size, so a subclass
 * overrides only what it supports and any other call reports failure. It also defines
 * currentFramebuffer, which derived bind methods set on success and their isBound compares with.
 */
#include "gl/IFramebuffer.h"

// Starts null, before any bind has run.
IFramebuffer* currentFramebuffer = nullptr;

bool IFramebuffer::create(GLenum) {
    return false;
}

bool IFramebuffer::show() {
    return false;
}

bool IFramebuffer::bind(GLenum) {
    return false;
}

glm::ivec3 IFramebuffer::getSize() {
    return {0, 0, 0};
}

bool IFramebuffer::attachLayer(GLenum, BaseTexture*, GLint, GLint) {
    return false;
}

bool IFramebuffer::attach(GLenum, BaseTexture*, GLint) {
    return false;
}

bool IFramebuffer::detach(GLenum) {
    return false;
}

GLenum IFramebuffer::checkStatus(GLenum) {
    return 0;
}

bool IFramebuffer::blit(GLuint, const glm::ivec4&, const glm::ivec4&, GLbitfield, GLenum) {
    return false;
}

bool IFramebuffer::blit(GLuint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield,
                        GLenum) {
    return false;
}

bool IFramebuffer::setDrawBuffers(std::vector<GLenum>) {
    return false;
}

bool IFramebuffer::setDrawBuffers(GLsizei, const GLenum*) {
    return false;
}

bool IFramebuffer::setAllDrawBuffers() {
    return false;
}

bool IFramebuffer::isBound() {
    return false;
}
