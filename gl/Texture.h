#pragma once

#include "gl/BaseTexture.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// A GL texture object: parameters, mipmaps, binding to a texture unit.
class Texture : public BaseTexture {
public:
    Texture(GLenum target, std::string name);
    ~Texture() override;

    // Makes the GL texture with the given target, or the stored one when 0; the stored target
    // stays as constructed either way.
    bool create(GLenum target) override;

    virtual bool bind(GLuint unit);
    virtual bool generateMipmaps();
    virtual bool isCreated();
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

protected:
    bool created = false;
};
