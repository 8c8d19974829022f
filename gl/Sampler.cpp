/*
 * Wraps a GL sampler object. create names it, and bind attaches it to a texture unit. The
 * setParameter and getParameter overloads hand a parameter name and value to the matching integer
 * or float sampler call by handle, each returning the result of glSucceeded.
 */
#include "gl/Sampler.h"

#include "gl/glCheck.h"

#include <glm/gtc/type_ptr.hpp>

Sampler::Sampler(std::string name) : BaseGLObject(std::move(name)) {}

Sampler::Sampler(const char* name) : Sampler(std::string(name)) {}

Sampler::~Sampler() {
    // GL never gives a sampler the name 0, so a zero handle is skipped.
    if (handle != 0)
        glDeleteSamplers(1, &handle);
}

bool Sampler::create(GLenum) {
    glGenSamplers(1, &handle);
    return glSucceeded();
}

bool Sampler::bind(GLuint unit) {
    // Binding replaces any sampler on that unit. Until 0 is bound there, it overrides the bound
    // texture's own sampling state.
    glBindSampler(unit, handle);
    return glSucceeded();
}

bool Sampler::setParameter(GLenum pname, const glm::ivec4& value) {
    // The vector forms suit array parameters such as GL_TEXTURE_BORDER_COLOR. value_ptr gives the
    // first component's address, and GL reads as many components as pname needs.
    glSamplerParameteriv(handle, pname, glm::value_ptr(value));
    return glSucceeded();
}

bool Sampler::setParameter(GLenum pname, const glm::vec4& value) {
    glSamplerParameterfv(handle, pname, glm::value_ptr(value));
    return glSucceeded();
}

bool Sampler::setParameter(GLenum pname, const glm::ivec3& value) {
    glSamplerParameteriv(handle, pname, glm::value_ptr(value));
    return glSucceeded();
}

bool Sampler::setParameter(GLenum pname, const glm::vec3& value) {
    glSamplerParameterfv(handle, pname, glm::value_ptr(value));
    return glSucceeded();
}

bool Sampler::setParameter(GLenum pname, const glm::ivec2& value) {
    glSamplerParameteriv(handle, pname, glm::value_ptr(value));
    return glSucceeded();
}

bool Sampler::setParameter(GLenum pname, const glm::vec2& value) {
    glSamplerParameterfv(handle, pname, glm::value_ptr(value));
    return glSucceeded();
}

bool Sampler::setParameter(GLenum pname, GLint value) {
    glSamplerParameteri(handle, pname, value);
    return glSucceeded();
}

bool Sampler::setParameter(GLenum pname, GLfloat value) {
    glSamplerParameterf(handle, pname, value);
    return glSucceeded();
}

bool Sampler::setParameter(GLenum pname, glm::ivec4& value) {
    // The cast selects the const overload, so each non-const form forwards to it instead of
    // calling itself.
    return setParameter(pname, static_cast<const glm::ivec4&>(value));
}

bool Sampler::setParameter(GLenum pname, glm::vec4& value) {
    return setParameter(pname, static_cast<const glm::vec4&>(value));
}

bool Sampler::setParameter(GLenum pname, glm::ivec3& value) {
    return setParameter(pname, static_cast<const glm::ivec3&>(value));
}

bool Sampler::setParameter(GLenum pname, glm::vec3& value) {
    return setParameter(pname, static_cast<const glm::vec3&>(value));
}

bool Sampler::setParameter(GLenum pname, glm::ivec2& value) {
    return setParameter(pname, static_cast<const glm::ivec2&>(value));
}

bool Sampler::setParameter(GLenum pname, glm::vec2& value) {
    return setParameter(pname, static_cast<const glm::vec2&>(value));
}

// out needs room for every value pname returns: four for GL_TEXTURE_BORDER_COLOR.
bool Sampler::getParameter(GLenum pname, GLint* out) {
    glGetSamplerParameteriv(handle, pname, out);
    return glSucceeded();
}

bool Sampler::getParameter(GLenum pname, GLfloat* out) {
    glGetSamplerParameterfv(handle, pname, out);
    return glSucceeded();
}
