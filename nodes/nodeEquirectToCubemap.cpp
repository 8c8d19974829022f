/*
 * Renders an equirectangular panorama onto the six faces of a cube-map texture. init uploads a
 * cube of 36 vertices and creates a framebuffer, a linear sampler and the cube program. render
 * draws that cube six times from its centre, once into each face layer of "out_tex", with a depth
 * buffer made for the call. It then restores the bindings, viewport and flags it queried first.
 * init must succeed before render, which returns false while fb is null or the input or output is
 * missing.
 */
#include "nodes/nodeEquirectToCubemap.h"

#include "gl/BufferObject.h"
#include "gl/Framebuffer.h"
#include "gl/Renderbuffer.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Sampler.h"
#include "gl/Shader.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexTypes.h"
#include "nodes/postfxNodeSupport.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace {

// The cube's faces in the order -Z, +Z, -X, +X, -Y, +Y: outward normal and the directions in
// which the texture coordinates u and v grow.
struct Face {
    // Each vertex of a face is normal + a·u + b·v with a and b in -1..1, so the faces span the
    // cube from -1 to 1.
    glm::vec3 normal, u, v;
};
constexpr std::array<Face, 6> faces{{
    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
}};

// Six faces of six corners give the 36 vertices; each corner (x, y) is both the texture coordinate
// and, mapped to -1..1, the offset along u and v. Face -Z with corner (1,1) gives position
// (0,0,-1) + (1,0,0) + (0,1,0) = (1,1,-1) and texcoord (1,1).
std::array<MeshVertex, nodeEquirectToCubemap::cubeVertexCount> cubeVertices() {
    // Corner order of each face's two triangles.
    constexpr std::array<glm::vec2, 6> corners{{{0, 0}, {1, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}};
    std::array<MeshVertex, nodeEquirectToCubemap::cubeVertexCount> vertices{};
    std::size_t i = 0;
    for (const Face& face : faces)
        for (glm::vec2 c : corners)
            vertices[i++] = {face.normal + (2.0f * c.x - 1.0f) * face.u +
                                 (2.0f * c.y - 1.0f) * face.v,
                             face.normal, c};
    return vertices;
}

} // namespace

nodeEquirectToCubemap::nodeEquirectToCubemap(std::string name) : BaseNode("eqr2cube->" + name) {
    declareInput("in_tex", NodeValueType::Texture);
    declareOutput("out_tex", NodeValueType::Texture);
    declareVariable("useMipmaps", NodeValueType::Bool);
    setVariable("useMipmaps", false);
}

// Cameras at the origin look along +X, -X, +Y, -Y, +Z and -Z, the order GL uses for a cube map's
// layers, so views[face] matches layer face in render.
std::array<glm::mat4, 6> nodeEquirectToCubemap::faceViews() {
    const glm::vec3 origin(0.0f);
    return {
        glm::lookAtRH(origin, glm::vec3(1, 0, 0), glm::vec3(0, -1, 0)),
        glm::lookAtRH(origin, glm::vec3(-1, 0, 0), glm::vec3(0, -1, 0)),
        glm::lookAtRH(origin, glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)),
        glm::lookAtRH(origin, glm::vec3(0, -1, 0), glm::vec3(0, 0, -1)),
        glm::lookAtRH(origin, glm::vec3(0, 0, 1), glm::vec3(0, -1, 0)),
        glm::lookAtRH(origin, glm::vec3(0, 0, -1), glm::vec3(0, -1, 0)),
    };
}

// A 90° field of view with aspect 1 frames exactly one face. Near 0.1 and far 10 enclose the cube,
// whose corners lie √3 ≈ 1.73 from the centre, and ZO maps depth to 0..1.
glm::mat4 nodeEquirectToCubemap::faceProjection() {
    return glm::perspectiveRH_ZO(glm::half_pi<float>(), 1.0f, 0.1f, 10.0f);
}

bool nodeEquirectToCubemap::init() {
    group = rootGroup.newGroup(getName());
    cubeVBO = group->newBuffer("cubeVBO", GL_ARRAY_BUFFER);
    if (!cubeVBO->create(GL_ARRAY_BUFFER))
        return false;
    cubeVAO = group->newVertexArray("cubeVAO");
    if (!cubeVAO->create())
        return false;
    auto vertices = cubeVertices();
    // 1152 bytes for 36 vertices means 32 bytes each, so a change to MeshVertex's size stops the
    // build here instead of uploading a mismatched buffer.
    static_assert(sizeof(vertices) == 1152);
    cubeVBO->setData(vertices.data(), sizeof(vertices), GL_STATIC_DRAW);
    cubeVAO->attachVertexBuffer<MeshVertex>(cubeVBO);

    fb = group->newFramebuffer("fb");
    fb->create(GL_FRAMEBUFFER);
    fb->setAllDrawBuffers();

    linearNoMip = group->newSampler("linearNoMip");
    createLinearClampSampler(linearNoMip);

    postfxVert = group->newVertexShader("postfxVert");
    if (!postfxVert->create(GL_VERTEX_SHADER))
        return false;
    postfxVert->loadFromFile(scriptValue({"nodes", "eqr2cube", "cubeVert"}).get<std::string>());
    if (!postfxVert->compile())
        throw std::runtime_error(postfxVert->getInfoLog());

    cubeProg = group->newShaderProgram("cubeProg");
    cubeFrag = group->newFragmentShader("cubeFrag");
    loadProgram(scriptValue({"nodes", "eqr2cube", "cubeFrag"}).get<std::string>(), cubeFrag,
                cubeProg);
    return true;
}

bool nodeEquirectToCubemap::loadProgram(std::string fragmentFile, Shader* fragment,
                                        ShaderProgram* program) {
    return loadNodeProgram(postfxVert, fragmentFile, fragment, program);
}

bool nodeEquirectToCubemap::render() {
    IFramebuffer* previous = currentFramebuffer;
    Texture* panorama = getInput<Texture*>("in_tex").value_or(nullptr);
    Texture* cube = getOutput<Texture*>("out_tex").value_or(nullptr);
    if (!panorama || !cube || !fb)
        return false;

    // Owned by this call: made and deleted on every render.
    Renderbuffer tempDepth("tempDepth");
    tempDepth.create(GL_RENDERBUFFER);
    // The depth storage has the cube's face size, so it fits every layer attached below.
    tempDepth.storage(1, GL_DEPTH_COMPONENT32F, cube->getSize().x, cube->getSize().y);
    bool useMipmaps = getVariable<bool>("useMipmaps").value_or(false);

    // The draw framebuffer, viewport and three enable flags are read before any change so they can
    // be put back after the faces are drawn.
    GLint previousBinding = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousBinding);
    glm::ivec4 viewport;
    glGetIntegerv(GL_VIEWPORT, &viewport[0]);
    GLboolean blend = glIsEnabled(GL_BLEND);
    GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    GLboolean stencilTest = glIsEnabled(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    // Depth test with LEQUAL also keeps fragments at equal depth. Blend and stencil are off, so
    // each face pixel is written by the shader alone.
    glDepthFunc(GL_LEQUAL);

    const glm::mat4 projection = faceProjection();
    const auto views = faceViews();
    cubeVAO->bind();
    if (!useMipmaps)
        linearNoMip->bind(0);
    // Layer 0 is attached before the bind so fb has a colour target when bound; the loop then
    // attaches each layer in turn.
    fb->attachLayer(GL_COLOR_ATTACHMENT0, cube, 0, 0);
    fb->attach(GL_DEPTH_ATTACHMENT, &tempDepth, 0);
    fb->setAllDrawBuffers();
    fb->bind(GL_FRAMEBUFFER);
    panorama->bind(0);
    cubeProg->use();
    cubeProg->setUniform("t_texture", 0);
    cubeProg->setUniform("m_proj", projection);
    for (int face = 0; face < 6; ++face) {
        fb->attachLayer(GL_COLOR_ATTACHMENT0, cube, face, 0);
        cubeProg->setUniform("m_view", views[face]);
        // Colour and depth are cleared for every face because all six layers share the one depth
        // buffer.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, cubeVertexCount);
    }

    if (blend)
        glEnable(GL_BLEND);
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    if (stencilTest)
        glEnable(GL_STENCIL_TEST);
    if (!useMipmaps)
        glBindSampler(0, 0);
    // The depth buffer goes with this call: leave no attachment pointing at it.
    fb->detach(GL_DEPTH_ATTACHMENT);
    // A framebuffer recorded as current is rebound through its own bind; otherwise the raw binding
    // queried at the start is restored.
    if (previous)
        previous->bind(GL_FRAMEBUFFER);
    else
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousBinding));
    // Binding sets the target's full viewport; the caller may have drawn into a part of it.
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
    return true;
}
