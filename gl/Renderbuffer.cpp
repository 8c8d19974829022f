/*
 * Wraps a GL renderbuffer through direct-state-access calls, so nothing needs binding. create
 * names it, and each storage call allocates it by handle and records the size, with depth 1, and
 * the internal format.
 */
#include "gl/Renderbuffer.h"

#include "gl/glCheck.h"

Renderbuffer::Renderbuffer(std::string name) : BaseTexture(GL_RENDERBUFFER, std::move(name)) {}

Renderbuffer::Renderbuffer(const char* name) : Renderbuffer(std::string(name)) {}

Renderbuffer::~Renderbuffer() {
    if (ownsGLObject())
        glDeleteRenderbuffers(1, &handle);
}

bool Renderbuffer::create(GLenum) {
    glCreateRenderbuffers(1, &handle);
    return glSucceeded();
}

// Only width and height are shown: storage of 640 by 480 reads "640x480", and the depth of 1 is
// left out.
std::string Renderbuffer::getSizeString() {
    return std::to_string(size.x) + "x" + std::to_string(size.y);
}

bool Renderbuffer::storage(GLsizei levels, GLenum internalFormat, const glm::ivec2& size) {
    return storage(levels, internalFormat, size.x, size.y);
}

bool Renderbuffer::storage(GLsizei, GLenum internalFormat, GLsizei width, GLsizei height) {
    glNamedRenderbufferStorage(handle, internalFormat, width, height);
    // Depth 1 keeps the three-component size that textures of one layer also hold.
    size = {width, height, 1};
    this->internalFormat = internalFormat;
    return glSucceeded();
}

bool Renderbuffer::storageMultisample(GLsizei levels, GLsizei samples, GLenum internalFormat,
                                      const glm::ivec2& size) {
    return storageMultisample(levels, samples, internalFormat, size.x, size.y);
}

bool Renderbuffer::storageMultisample(GLsizei, GLsizei samples, GLenum internalFormat,
                                      GLsizei width, GLsizei height) {
    glNamedRenderbufferStorageMultisample(handle, samples, internalFormat, width, height);
    size = {width, height, 1};
    this->internalFormat = internalFormat;
    return glSucceeded();
}
