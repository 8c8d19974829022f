/*
 * Wraps a GL program object whose attach keeps a per-stage set of Shader pointers beside the GL
 * attachments, and registers the program with each shader so a compile in the shader's editor can
 * relink it. setUniform writes through glProgramUniform* with the program's own handle, so
 * uniforms can be set without use. The destructor deletes the GL program only after create ran and
 * gave a nonzero handle; the Shader objects in the map are never deleted here.
 */
#include "gl/ShaderProgram.h"

#include "gl/GlEnumNames.h"
#include "gl/Shader.h"
#include "gl/glCheck.h"

#include <imgui.h>

#include <glm/gtc/type_ptr.hpp>

#include <vector>

// valid only records that create ran; whether GL made the program is the returned value.
bool ShaderProgram::create() {
    handle = glCreateProgram();
    valid = true;
    return glSucceeded();
}

// Always returns true, and draws nothing below the program's node while it is closed. Each
// TreeNode that opened gets exactly one TreePop, as ImGui requires; closed nodes get none.
bool ShaderProgram::show() {
    if (!ImGui::TreeNode(getName())) {
        return true;
    }
    if (ImGui::TreeNode("linked shaders")) {
        for (auto& [stage, stageShaders] : shaders) {
            // Labelled by the stage; the shaders' entries nest as deep as the user opens them.
            if (ImGui::TreeNode(enumText(shaderTypeNames, stage).c_str())) {
                for (Shader* shader : stageShaders) {
                    if (shader != nullptr) {
                        shader->show();
                    }
                }
                ImGui::TreePop();
            }
        }
        ImGui::TreePop();
    }
    ImGui::TreePop();
    return true;
}

ShaderProgram::~ShaderProgram() {
    // Attached shaders are not told: they never touch their programs either.
    if (valid && handle != 0) {
        glDeleteProgram(handle);
    }
}

// The GL attach comes first; the map and the shader's program set change only when it succeeded.
// shaders[type] creates the stage's set on its first shader, and a pointer attached twice is held
// once.
bool ShaderProgram::attach(Shader* shader) {
    glAttachShader(handle, shader->getHandle());
    if (!glSucceeded()) {
        return false;
    }
    shaders[shader->getType()].insert(shader);
    // Lets the shader relink this program when it is compiled from its editor.
    shader->addProgram(this);
    return true;
}

// Searches only the set of the shader's own stage and compares GL handles, so another Shader
// object wrapping the same GL shader matches too. Returns false when the stage has no set, nothing
// matches or the GL detach failed; a set left empty stays in the map.
bool ShaderProgram::detach(Shader* shader) {
    auto stage = shaders.find(shader->getType());
    if (stage == shaders.end()) {
        return false;
    }
    for (auto it = stage->second.begin(); it != stage->second.end(); ++it) {
        if (*it == nullptr || (*it)->getHandle() != shader->getHandle()) {
            continue;
        }
        glDetachShader(handle, shader->getHandle());
        if (!glSucceeded()) {
            return false;
        }
        // Erasing invalidates it, which is harmless only because the loop returns at once.
        stage->second.erase(it);
        return true;
    }
    return false;
}

bool ShaderProgram::stub(void*) {
    return false;
}

// The result is GL_LINK_STATUS, not glSucceeded; after false, getInfoLog holds the linker's
// messages.
bool ShaderProgram::link() {
    glLinkProgram(handle);
    GLint status = GL_FALSE;
    glGetProgramiv(handle, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

// GL_INFO_LOG_LENGTH counts the terminating null, so a one-character log gives length 2; 0 means
// there is no log.
std::string ShaderProgram::getInfoLog() {
    GLint length = 0;
    glGetProgramiv(handle, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return {};
    }
    std::vector<char> log(static_cast<size_t>(length), '\0');
    glGetProgramInfoLog(handle, length, nullptr, log.data());
    // Stops at the first null, so the terminator is not part of the string.
    return std::string(log.data());
}

// Needed before drawing or dispatching with this program; setUniform does not need it.
bool ShaderProgram::use() {
    glUseProgram(handle);
    return glSucceeded();
}

// Matrices: one overload pair per type, forwarding to its glProgramUniformMatrix* entry point.
#define DEMO_UNIFORM_MATRIX(type, entry)                                                           \
    bool ShaderProgram::setUniform(GLint location, const type& value, GLboolean transpose) {       \
        entry(handle, location, 1, transpose, glm::value_ptr(value));                              \
        return glSucceeded();                                                                      \
    }                                                                                              \
    bool ShaderProgram::setUniform(const char* name, const type& value, GLboolean transpose) {     \
        entry(handle, glGetUniformLocation(handle, name), 1, transpose, glm::value_ptr(value));    \
        return glSucceeded();                                                                      \
    }

// Vectors: the same with glProgramUniform*v.
#define DEMO_UNIFORM_VECTOR(type, entry)                                                           \
    bool ShaderProgram::setUniform(GLint location, const type& value) {                            \
        entry(handle, location, 1, glm::value_ptr(value));                                         \
        return glSucceeded();                                                                      \
    }                                                                                              \
    bool ShaderProgram::setUniform(const char* name, const type& value) {                          \
        entry(handle, glGetUniformLocation(handle, name), 1, glm::value_ptr(value));               \
        return glSucceeded();                                                                      \
    }

// Scalars: glProgramUniform1*.
#define DEMO_UNIFORM_SCALAR(type, entry)                                                           \
    bool ShaderProgram::setUniform(GLint location, type value) {                                   \
        entry(handle, location, value);                                                            \
        return glSucceeded();                                                                      \
    }                                                                                              \
    bool ShaderProgram::setUniform(const char* name, type value) {                                 \
        entry(handle, glGetUniformLocation(handle, name), value);                                  \
        return glSucceeded();                                                                      \
    }

// Each line expands to two definitions, by location and by name, setting one value; glm::value_ptr
// gives the column-major floats GL reads as they are when transpose is GL_FALSE.
DEMO_UNIFORM_MATRIX(glm::mat4x3, glProgramUniformMatrix4x3fv)
DEMO_UNIFORM_MATRIX(glm::mat3x4, glProgramUniformMatrix3x4fv)
DEMO_UNIFORM_MATRIX(glm::mat4x2, glProgramUniformMatrix4x2fv)
DEMO_UNIFORM_MATRIX(glm::mat2x4, glProgramUniformMatrix2x4fv)
DEMO_UNIFORM_MATRIX(glm::mat3x2, glProgramUniformMatrix3x2fv)
DEMO_UNIFORM_MATRIX(glm::mat2x3, glProgramUniformMatrix2x3fv)
DEMO_UNIFORM_MATRIX(glm::mat4, glProgramUniformMatrix4fv)
DEMO_UNIFORM_MATRIX(glm::mat3, glProgramUniformMatrix3fv)
DEMO_UNIFORM_MATRIX(glm::mat2, glProgramUniformMatrix2fv)
DEMO_UNIFORM_VECTOR(glm::vec4, glProgramUniform4fv)
DEMO_UNIFORM_VECTOR(glm::uvec4, glProgramUniform4uiv)
DEMO_UNIFORM_VECTOR(glm::ivec4, glProgramUniform4iv)
DEMO_UNIFORM_VECTOR(glm::vec3, glProgramUniform3fv)
DEMO_UNIFORM_VECTOR(glm::uvec3, glProgramUniform3uiv)
DEMO_UNIFORM_VECTOR(glm::ivec3, glProgramUniform3iv)
DEMO_UNIFORM_VECTOR(glm::vec2, glProgramUniform2fv)
DEMO_UNIFORM_VECTOR(glm::uvec2, glProgramUniform2uiv)
DEMO_UNIFORM_VECTOR(glm::ivec2, glProgramUniform2iv)
DEMO_UNIFORM_SCALAR(float, glProgramUniform1f)
DEMO_UNIFORM_SCALAR(GLuint, glProgramUniform1ui)
DEMO_UNIFORM_SCALAR(GLint, glProgramUniform1i)

bool ShaderProgram::setUniform(GLint location, double value) {
    // A double argument would be ambiguous among the float, GLuint and GLint overloads, so this
    // one takes it and narrows it: 0.1 becomes the nearest float.
    glProgramUniform1f(handle, location, static_cast<float>(value));
    return glSucceeded();
}
