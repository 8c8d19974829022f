/*
 * Implements Texture through GL direct state access: each call names the texture by its handle, so
 * nothing has to be bound to set parameters or build mipmaps. create must run first, since the
 * other calls use the handle it fills, and the destructor deletes the texture only when
 * ownsGLObject says so.
 */
#include "gl/Texture.h"

#include "gl/glCheck.h"

#include <glm/gtc/type_ptr.hpp>

Texture::Texture(GLenum target, std::string name) : BaseTexture(target, std::move(name)) {}

Texture::~Texture() {
    if (ownsGLObject())
        glDeleteTextures(1, &handle);
}

// A target of 0 falls back to the one given at construction; created records whether GL reported
// success.
bool Texture::create(GLenum target) {
    glCreateTextures(target != 0 ? target : this->target, 1, &handle);
    created = glSucceeded();
    return created;
}

// unit is a plain index, 0 for the first unit, not GL_TEXTURE0.
bool Texture::bind(GLuint unit) {
    glBindTextureUnit(unit, handle);
    return glSucceeded();
}

bool Texture::generateMipmaps() {
    glGenerateTextureMipmap(handle);
    return glSucceeded();
}

bool Texture::isCreated() {
    return created;
}

// glTextureParameteriv reads as many components as pname takes, such as four for
// GL_TEXTURE_BORDER_COLOR.
bool Texture::setParameter(GLenum pname, const glm::ivec4& value) {
    glTextureParameteriv(handle, pname, glm::value_ptr(value));
    return glSucceeded();
}

bool Texture::setParameter(GLenum pname, const glm::vec4& value) {
    glTextureParameterfv(handle, pname, glm::value_ptr(value));
    return glSucceeded();
}

bool Texture::setParameter(GLenum pname, const glm::ivec3& value) {
    glTextureParameteriv(handle, pname, glm::value_ptr(value));
    return glSucceeded();
}

bool Texture::setParameter(GLenum pname, const glm::vec3& value) {
    glTextureParameterfv(handle, pname, glm::value_ptr(value));
    return glSucceeded();
}

bool Texture::setParameter(GLenum pname, const glm::ivec2& value) {
    glTextureParameteriv(handle, pname, glm::value_ptr(value));
    return glSucceeded();
}

bool Texture::setParameter(GLenum pname, const glm::vec2& value) {
    glTextureParameterfv(handle, pname, glm::value_ptr(value));
    return glSucceeded();
}

bool Texture::setParameter(GLenum pname, GLint value) {
    glTextureParameteri(handle, pname, value);
    return glSucceeded();
}

bool Texture::setParameter(GLenum pname, GLfloat value) {
    glTextureParameterf(handle, pname, value);
    return glSucceeded();
}

// The cast picks the const overload; without it the call would choose this overload again and
// recurse without end.
bool Texture::setParameter(GLenum pname, glm::ivec4& value) {
    return setParameter(pname, static_cast<const glm::ivec4&>(value));
}

bool Texture::setParameter(GLenum pname, glm::vec4& value) {
    return setParameter(pname, static_cast<const glm::vec4&>(value));
}

bool Texture::setParameter(GLenum pname, glm::ivec3& value) {
    return setParameter(pname, static_cast<const glm::ivec3&>(value));
}

bool Texture::setParameter(GLenum pname, glm::vec3& value) {
    return setParameter(pname, static_cast<const glm::vec3&>(value));
}

bool Texture::setParameter(GLenum pname, glm::ivec2& value) {
    return setParameter(pname, static_cast<const glm::ivec2&>(value));
}

bool Texture::setParameter(GLenum pname, glm::vec2& value) {
    return setParameter(pname, static_cast<const glm::vec2&>(value));
}

// out needs room for every value pname returns, such as four for GL_TEXTURE_BORDER_COLOR.
bool Texture::getParameter(GLenum pname, GLint* out) {
    glGetTextureParameteriv(handle, pname, out);
    return glSucceeded();
}

bool Texture::getParameter(GLenum pname, GLfloat* out) {
    glGetTextureParameterfv(handle, pname, out);
    return glSucceeded();
}
