#pragma once

#include "nodes/BaseNode.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <string>

class BufferObject;
class Framebuffer;
class Sampler;
class Shader;
class ShaderProgram;
class VertexArray;

// Renders an equirectangular panorama ("in_tex") into the six faces of a cube map ("out_tex")
// by drawing a cube around a 90-degree camera once per face.
class nodeEquirectToCubemap : public BaseNode {
public:
    static constexpr int cubeVertexCount = 36;

    explicit nodeEquirectToCubemap(std::string name);

    bool init() override;
    virtual bool loadProgram(std::string fragmentFile, Shader* fragment, ShaderProgram* program);
    // All six faces; false with no GL change without "in_tex" or "out_tex".
    virtual bool render();

    // The camera of each face in GL cube-map face order +X, -X, +Y, -Y, +Z, -Z.
    static std::array<glm::mat4, 6> faceViews();
    static glm::mat4 faceProjection();

private:
    BufferObject* cubeVBO = nullptr;
    VertexArray* cubeVAO = nullptr;
    Sampler* linearNoMip = nullptr;
    Framebuffer* fb = nullptr;
    Shader* postfxVert = nullptr;
    Shader* cubeFrag = nullptr;
    ShaderProgram* cubeProg = nullptr;
};
