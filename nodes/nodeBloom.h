#pragma once

#include "nodes/BaseNode.h"

#include <glm/vec2.hpp>

#include <array>
#include <string>

class BufferObject;
class Framebuffer;
class Sampler;
class Shader;
class ShaderProgram;
class Texture;
class Texture2D;
class VertexArray;

// Glow around bright areas: thresholds the input into a small float target, blurs it in
// alternating vertical and horizontal passes that keep shrinking, and draws the input plus the
// two smallest blurred levels (optionally masked, tinted and scaled) into "out_fb".
class nodeBloom : public BaseNode {
public:
    static constexpr int passTextureCount = 9;
    static constexpr int maxPasses = 4;

    explicit nodeBloom(std::string name);

    bool init() override;
    // Needs "in_tex" and "out_fb" (which must hold a local texture "color"); false with no GL
    // change without them. "passes" is clamped to 1..4, the passes there are textures for.
    bool process(double time) override;
    virtual bool loadProgram(std::string fragmentFile, Shader* fragment, ShaderProgram* program);

    // Sizes of the pass textures: from the shrunk picture, halving the width at even indices
    // and the height at odd ones.
    static std::array<glm::ivec2, passTextureCount> passTextureSizes(glm::ivec2 downsampleRes);

private:
    void thresholdPass(Texture* source, Texture* target);
    void blurPass(Texture* source, Texture* target, ShaderProgram* program, bool vertical,
                  float scale);
    void gather(Texture* input, Framebuffer* output, int passes);

    BufferObject* fsVbo = nullptr;
    VertexArray* fsVao = nullptr;
    Framebuffer* fb = nullptr;
    Texture2D* color = nullptr;
    std::array<Texture2D*, passTextureCount> passTextures{};
    Shader* postfxVert = nullptr;
    Shader* downsampleFrag = nullptr;
    ShaderProgram* downsampleProg = nullptr;
    Shader* hpassFrag = nullptr;
    ShaderProgram* hpassProg = nullptr;
    Shader* gatherFrag = nullptr;
    ShaderProgram* gatherProg = nullptr;
    Sampler* linearNoMip = nullptr;
};
