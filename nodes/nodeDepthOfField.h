#pragma once

#include "nodes/BaseNode.h"

#include <glm/vec2.hpp>

#include <string>

class BufferObject;
class Framebuffer;
class Sampler;
class Shader;
class ShaderProgram;
class Texture2D;
class VertexArray;

// Blurs a rendered scene by distance from a focus point: a circle-of-confusion pass, a gather
// pass that blurs by it, an optional smoothing pass and, at a reduced working size, a final
// pass that combines the full-size colour with the blurred result in "out_fb".
class nodeDepthOfField : public BaseNode {
public:
    // Which passes one process draws.
    struct PassPlan {
        bool propagate;
        bool final;
    };

    explicit nodeDepthOfField(std::string name);

    // Needs "resolution" set before.
    bool init() override;
    // Needs "in_texColor", "in_texDepth" and "out_fb"; false with no GL change without them.
    bool process(double time) override;
    virtual bool loadProgram(std::string fragmentFile, Shader* fragment, ShaderProgram* program);

    // The working size: the resolution truncated to whole pixels, divided by the factor. A
    // factor below 1 counts as 1 (there is no size to work at otherwise) and the conversion
    // saturates instead of being undefined for huge or NaN resolutions.
    static glm::ivec2 workingSize(glm::vec2 resolution, int downsampleFactor);
    static PassPlan passPlan(int passes, bool downsampled);

private:
    BufferObject* fsVbo = nullptr;
    VertexArray* fsVao = nullptr;
    Framebuffer* fb = nullptr;
    Texture2D* coc = nullptr;
    Texture2D* ping = nullptr;
    Texture2D* pong = nullptr;
    Shader* postfxVert = nullptr;
    Sampler* linearNoMip = nullptr;
    Shader* cocFrag = nullptr;
    ShaderProgram* cocProg = nullptr;
    Shader* dofFrag = nullptr;
    ShaderProgram* dofProg = nullptr;
    Shader* propagateFrag = nullptr;
    ShaderProgram* propagateProg = nullptr;
    Shader* gatherFrag = nullptr;
    ShaderProgram* gatherProg = nullptr;
    bool downsampled = false;
};
