#pragma once

#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BaseNode;
class Framebuffer;
class IFramebuffer;
class PostfxStage;
class ResourceManagerGroup;
class Sampler;
class Texture2D;
class TextureCube;
class nodeBloom;
class nodeDepthOfField;
class nodeEquirectToCubemap;

// The post-processing shared by every part: shared samplers, textures, the ping-pong
// framebuffers, the glitch, tone-mapping and closing stages, the bloom, depth-of-field and
// cube-map nodes, and the per-frame values read from sync tracks. Every drawn frame is
// beginFrame, the part's render (which runs the shared tail into "fbPing"), then render.
class PostfxChain {
public:
    PostfxChain();
    ~PostfxChain();
    PostfxChain(const PostfxChain&) = delete;
    PostfxChain& operator=(const PostfxChain&) = delete;

    // Builds everything in "sharedResources"; needs the GL context and the demo script.
    bool init();
    // Remembers the bound framebuffer as the output, binds "fbPing", loads the values of this
    // frame from the tracks, builds the control panel and hands the depth-of-field and bloom
    // values to their nodes, which the part's tail runs next.
    void beginFrame(double time);
    // "huitch" into "fbPong" and "overlay" into the output.
    void render(double time);

    // Keys B, Z and M force glitch types 1, 2 and 3 while held; B wins over Z, Z over M.
    static int glitchTypeForKeys(int trackType, bool bDown, bool zDown, bool mDown);
    // Where beginFrame asks whether a key (GLFW key code) is held; the window's keyboard
    // unless replaced.
    void setKeyQuery(std::function<bool(int key)> query) { keyQuery = std::move(query); }

    std::string defaultFragmentSource;
    ResourceManagerGroup* sharedGroup = nullptr;
    Texture2D* bloomMaskTexture = nullptr;
    Texture2D* blueNoiseTexture = nullptr;
    Texture2D* ditherTexture = nullptr;
    TextureCube* envCubeTexture = nullptr;
    Framebuffer* fbPing = nullptr;
    Framebuffer* fbPong = nullptr;
    Sampler* samplerPoint = nullptr;
    Sampler* samplerPointMip = nullptr;
    Sampler* samplerLinear = nullptr;
    Sampler* samplerLinearMip = nullptr;
    nodeBloom* bloomNode = nullptr;
    nodeDepthOfField* dofNode = nullptr;
    nodeEquirectToCubemap* cubeNode = nullptr;
    PostfxStage* redaStage = nullptr;
    PostfxStage* toneMapperStage = nullptr;
    PostfxStage* huitchStage = nullptr;
    PostfxStage* overlayStage = nullptr;
    IFramebuffer* output = nullptr;
    float focusPoint = 0.0f;
    float focusScale = 0.0f;
    float dofRadius = 0.0f;
    float dofSamples = 0.0f;
    int dofPasses = 0;
    int redaType = 0;
    float redaRand = 0.0f;
    float redaGamma = 0.0f;
    float redaFreq = 0.0f;
    glm::vec3 gldots{0.0f};
    float glvel = 0.0f;
    float glcolor = 0.0f;
    float whiteblend = 0.0f;
    float zoomfactor = 0.0f;
    float exposure = 0.0f;
    float bloomThreshold = 0.0f;
    float bloomIntensity = 0.0f;
    float bloomThresholdSoftness = 0.0f;

private:
    void showControlPanel();
    void applyNodeValues();
    bool keyDown(int key) const;

    std::function<bool(int)> keyQuery;
    // The nodes above: "sharedResources" only links them.
    std::vector<std::unique_ptr<BaseNode>> ownedNodes;
};

extern PostfxChain postfxChain;
