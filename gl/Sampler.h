#pragma once

#include "gl/BaseGLObject.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <string>

// A GL sampler object, bound to texture units beside a texture.
class Sampler : public BaseGLObject {
public:
    explicit Sampler(std::string name);
    explicit Sampler(const char* name);
    virtual ~Sampler();

    // glGenSamplers; the argument is not used.
    bool create(GLenum target) override;

    virtual bool bind(GLuint unit);
    // Two groups of vector overloads with the same effect, told apart by the reference they
    // take: const for temporaries and constants, non-const for caller-owned vectors.
    virtual bool setParameter(GLenum pname, const glm::ivec4& value);
    virtual bool setParameter(GLenum pname, const glm::vec4& value);
    virtual bool setParameter(GLenum pname, const glm::ivec3& value);
    virtual bool setParameter(GLenum pname, const glm::vec3& value);
    virtual bool setParameter(GLenum pname, const glm::ivec2& value);
    virtual bool setParameter(GLenum pname, const glm::vec2& value);
    virtual bool setParameter(GLenum pname, GLint value);
    virtual bool setParameter(GLenum pname, GLfloat value);
    virtual bool setParameter(GLenum pname, glm::ivec4& value);
    virtual bool setParameter(GLenum pname, glm::vec4& value);
    virtual bool setParameter(GLenum pname, glm::ivec3& value);
    virtual bool setParameter(GLenum pname, glm::vec3& value);
    virtual bool setParameter(GLenum pname, glm::ivec2& value);
    virtual bool setParameter(GLenum pname, glm::vec2& value);
    virtual bool getParameter(GLenum pname, GLint* out);
    virtual bool getParameter(GLenum pname, GLfloat* out);
};
