/*
 * Shared setup for nodes that draw full-screen passes: it builds the triangle geometry, working
 * textures and samplers, compiles the vertex and fragment shaders into a program, reads values
 * from the demo script and clamps doubles into ints. buildNodeVertexShader must have compiled the
 * vertex shader before loadNodeProgram attaches it. Creation failures return false, while compile,
 * attach and link failures throw.
 */
#include "nodes/postfxNodeSupport.h"

#include "gl/BufferObject.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Sampler.h"
#include "gl/Shader.h"
#include "gl/ShaderException.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture2D.h"
#include "gl/VertexArray.h"
#include "gl/VertexTypes.h"
#include "runtime/DemoScript.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Twice the clip square: covers the viewport with texture coordinates 0..1 and no seam.
constexpr std::array<PosUvVertex, 3> fullscreenTriangle{{
    {{-1.0f, -1.0f}, {0.0f, 0.0f}},
    {{-1.0f, 3.0f}, {0.0f, 2.0f}},
    {{3.0f, -1.0f}, {2.0f, 0.0f}},
}};
// Pins the array to three vertices of four floats with no padding, since all of it is uploaded as
// raw bytes.
static_assert(sizeof(fullscreenTriangle) == 48);

} // namespace

bool createFullscreenTriangle(ResourceManagerGroup* group, BufferObject*& vbo, VertexArray*& vao) {
    vbo = group->newBuffer("fsVbo", GL_ARRAY_BUFFER);
    // On any early false, vbo and vao still point at the objects already made, so callers must not
    // treat them as unset.
    if (!vbo->create(GL_ARRAY_BUFFER))
        return false;
    vao = group->newVertexArray("fsVao");
    if (!vao->create())
        return false;
    // The data goes in only after both objects exist, and then all 48 bytes are uploaded.
    vbo->setData(fullscreenTriangle.data(), sizeof(fullscreenTriangle), GL_STATIC_DRAW);
    vao->attachVertexBuffer<PosUvVertex>(vbo);
    return true;
}

void createWorkTexture(Texture2D* texture, GLenum internalFormat, glm::ivec2 size) {
    texture->create(GL_TEXTURE_2D);
    texture->storage(1, internalFormat, size);
    texture->setParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    texture->setParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    texture->setParameter(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    texture->setParameter(GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void createLinearClampSampler(Sampler* sampler) {
    sampler->create(0);
    sampler->setParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    sampler->setParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    sampler->setParameter(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    sampler->setParameter(GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

bool buildNodeVertexShader(Shader* vertex, const char* source) {
    if (!vertex->create(GL_VERTEX_SHADER))
        return false;
    vertex->setSource(source);
    // A compile failure throws rather than returning false, so a caller can tell a source error
    // from a failed creation.
    if (!vertex->compile())
        throw std::runtime_error(vertex->getInfoLog());
    return true;
}

bool loadNodeProgram(Shader* vertex, const std::string& fragmentFile, Shader* fragment,
                     ShaderProgram* program) {
    if (!fragment->create(GL_FRAGMENT_SHADER))
        return false;
    fragment->loadFromFile(fragmentFile);
    if (!fragment->compile())
        throw ShaderException(0, fragment);
    if (!program->create())
        throw std::runtime_error("can''t init prog");
    if (!program->attach(vertex))
        throw std::runtime_error("can''t attach vert");
    if (!program->attach(fragment))
        throw std::runtime_error("can''t attach " + fragmentFile);
    if (!program->link())
        throw ShaderException(1, program);
    return true;
}

// An empty path returns the whole document.
nlohmann::json scriptValue(std::initializer_list<const char*> path) {
    const nlohmann::json* node = &demoScript;
    for (const char* key : path) {
        if (!node->is_object() || !node->contains(key))
            return nullptr;
        // Walking through a const pointer means a missing key is never inserted, as a chain of
        // operator[] would.
        node = &(*node)[key];
    }
    return *node;
}

// For example, 2.9 gives 2, -2.9 gives -2, and 3e9 gives the int maximum.
int truncateToInt(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
