/*
 * Declares ShaderProgram, a BaseGLObject for a GL program that keeps, per shader stage, the Shader
 * pointers attached to it. create must run before attach, link, use or any setUniform, since all
 * of them pass the handle it fills. Uniforms address the program by handle, so they can be set
 * whether or not it is in use. setUniform comes in a by-name and a by-location form for each glm
 * matrix, vector and scalar type, with matrices taking an optional transpose flag.
 */
#pragma once

#include "gl/BaseGLObject.h"

#include <glm/glm.hpp>

#include <map>
#include <set>
#include <string>

class Shader;

// A GL program: shaders attached per stage, link, use, and uniforms set directly on the program
// (glProgramUniform*), so it need not be in use.
class ShaderProgram : public BaseGLObject {
public:
    // The name goes to BaseGLObject; no GL object exists until create.
    explicit ShaderProgram(std::string name) : BaseGLObject(std::move(name)) {}
    explicit ShaderProgram(const char* name) : ShaderProgram(std::string(name)) {}

    // Makes the GL program; the virtual create(GLenum) keeps the base answer.
    bool create();
    using BaseGLObject::create;
    // Entry in the resource tree view.
    bool show() override;
    virtual ~ShaderProgram();
    // Also adds this program to the shader's program set.
    virtual bool attach(Shader* shader);
    // Detaches the attached shader with the same GL handle; the shader's program set stays.
    virtual bool detach(Shader* shader);
    // Ignores its argument and always returns false.
    virtual bool stub(void* unused);
    // Returns the link status; needed after attaching and again after an attached shader
    // recompiles.
    virtual bool link();
    virtual std::string getInfoLog();
    virtual bool use();

    // By name: the location is looked up at every call. An unknown name sets nothing.
    virtual bool setUniform(const char* name, const glm::mat4x3& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(const char* name, const glm::mat3x4& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(const char* name, const glm::mat4x2& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(const char* name, const glm::mat2x4& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(const char* name, const glm::mat3x2& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(const char* name, const glm::mat2x3& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(const char* name, const glm::mat4& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(const char* name, const glm::mat3& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(const char* name, const glm::mat2& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(const char* name, const glm::vec4& value);
    virtual bool setUniform(const char* name, const glm::uvec4& value);
    virtual bool setUniform(const char* name, const glm::ivec4& value);
    virtual bool setUniform(const char* name, const glm::vec3& value);
    virtual bool setUniform(const char* name, const glm::uvec3& value);
    virtual bool setUniform(const char* name, const glm::ivec3& value);
    virtual bool setUniform(const char* name, const glm::vec2& value);
    virtual bool setUniform(const char* name, const glm::uvec2& value);
    virtual bool setUniform(const char* name, const glm::ivec2& value);
    virtual bool setUniform(const char* name, float value);
    virtual bool setUniform(const char* name, GLuint value);
    virtual bool setUniform(const char* name, GLint value);

    // By location: no lookup, for a location queried once with glGetUniformLocation or fixed by
    // layout(location = N) in the shader.
    virtual bool setUniform(GLint location, const glm::mat4x3& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(GLint location, const glm::mat3x4& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(GLint location, const glm::mat4x2& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(GLint location, const glm::mat2x4& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(GLint location, const glm::mat3x2& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(GLint location, const glm::mat2x3& value,
                            GLboolean transpose = GL_FALSE);
    virtual bool setUniform(GLint location, const glm::mat4& value, GLboolean transpose = GL_FALSE);
    virtual bool setUniform(GLint location, const glm::mat3& value, GLboolean transpose = GL_FALSE);
    virtual bool setUniform(GLint location, const glm::mat2& value, GLboolean transpose = GL_FALSE);
    virtual bool setUniform(GLint location, const glm::vec4& value);
    virtual bool setUniform(GLint location, const glm::uvec4& value);
    virtual bool setUniform(GLint location, const glm::ivec4& value);
    virtual bool setUniform(GLint location, const glm::vec3& value);
    virtual bool setUniform(GLint location, const glm::uvec3& value);
    virtual bool setUniform(GLint location, const glm::ivec3& value);
    virtual bool setUniform(GLint location, const glm::vec2& value);
    virtual bool setUniform(GLint location, const glm::uvec2& value);
    virtual bool setUniform(GLint location, const glm::ivec2& value);
    // Narrowed to float.
    virtual bool setUniform(GLint location, double value);
    // Picked by exact argument type: 1.0f goes here, 1u to GLuint, 1 to GLint and 1.0 to the
    // double overload.
    virtual bool setUniform(GLint location, float value);
    virtual bool setUniform(GLint location, GLuint value);
    virtual bool setUniform(GLint location, GLint value);

    // True once create has run, whether or not GL made the program.
    bool isValid() const { return valid; }
    // Keyed by stage type, such as GL_VERTEX_SHADER; the pointers are not owned.
    const std::map<GLenum, std::set<Shader*>>& getAttachedShaders() const { return shaders; }

private:
    // The destructor deletes the GL program only while this is true.
    bool valid = false;
    // One set per stage so show can group the shaders by stage; entries leave only through detach.
    std::map<GLenum, std::set<Shader*>> shaders;
};
