/*
 * Builds and drives the post-processing that every part shares. init creates, inside a
 * "sharedResources" group, four samplers, three file textures, an empty 512x512 cube texture, two
 * ping-pong framebuffers at viewport size, four shader stages and three nodes, which ownedNodes
 * keeps alive. Each frame, beginFrame records the bound framebuffer as the output and clears
 * "fbPing" to black. It then reads the sync tracks into the public fields, lets the control panel
 * change some of them, and pushes the depth-of-field and bloom values into their nodes. render
 * then runs "huitch" from fbPing's colour into fbPong, and "overlay" from fbPong into the output.
 */
#include "nodes/PostfxChain.h"

#include "gl/Framebuffer.h"
#include "gl/PostfxStage.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Sampler.h"
#include "gl/Texture2D.h"
#include "gl/TextureCube.h"
#include "nodes/nodeBloom.h"
#include "nodes/nodeDepthOfField.h"
#include "nodes/nodeEquirectToCubemap.h"
#include "nodes/postfxNodeSupport.h"
#include "runtime/DemoWindow.h"
#include "runtime/sync/Rocket.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <imgui.h>
#include <nlohmann/json.hpp>

namespace {

// A pass-through fragment shader that copies t_texture0 at texCoord; newStage compiles it for any
// stage whose script entry is missing.
const char* const defaultFragment = R"(
#version 450 core

// inputs 
in vec2 texCoord;

// outputs
out vec4 fragColor;

// uniforms
uniform sampler2D   t_texture0;

void main(void) {
    fragColor = texture(t_texture0, texCoord);
})";

// Creates a named sampler in the group with only its filters set, so wrapping keeps its defaults.
Sampler* newSampler(ResourceManagerGroup* group, const char* name, GLint minFilter,
                    GLint magFilter) {
    Sampler* sampler = group->newSampler(name);
    sampler->create(0);
    sampler->setParameter(GL_TEXTURE_MIN_FILTER, minFilter);
    sampler->setParameter(GL_TEXTURE_MAG_FILTER, magFilter);
    return sampler;
}

// Repeat wrapping lets shaders tile these lookup textures. The path comes from
// commonResources.textures.<name>, and that entry must be a string, because nlohmann's
// get<std::string> throws on anything else.
Texture2D* loadTexture(ResourceManagerGroup* group, const char* name, GLint minFilter,
                       GLint magFilter) {
    Texture2D* texture = group->newTexture2D(name, GL_TEXTURE_2D);
    texture->create(GL_TEXTURE_2D);
    texture->setParameter(GL_TEXTURE_MIN_FILTER, minFilter);
    texture->setParameter(GL_TEXTURE_MAG_FILTER, magFilter);
    texture->setParameter(GL_TEXTURE_WRAP_S, GL_REPEAT);
    texture->setParameter(GL_TEXTURE_WRAP_T, GL_REPEAT);
    // An unreadable file leaves the texture without storage; the passes still run.
    texture->loadFromFile(scriptValue({"commonResources", "textures", name}).get<std::string>(),
                          false, false);
    return texture;
}

// Each ping-pong target has an RGB10_A2 colour texture and a 24/8 depth-stencil texture, both at
// the given size. Clamp-to-edge keeps full-screen passes from sampling across to the opposite
// border.
Framebuffer* newPingPong(ResourceManagerGroup* group, const char* name, glm::ivec2 size) {
    Framebuffer* fb = group->newFramebuffer(name);
    fb->create(GL_FRAMEBUFFER);
    Texture* color = fb->newLocalTexture("color", GL_TEXTURE_2D);
    Texture* depthStencil = fb->newLocalTexture("depthStencil", GL_TEXTURE_2D);
    color->create(GL_TEXTURE_2D);
    depthStencil->create(GL_TEXTURE_2D);
    color->setParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    color->setParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    color->setParameter(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    color->setParameter(GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    static_cast<Texture2D*>(color)->storage(GL_RGB10_A2, size);
    static_cast<Texture2D*>(depthStencil)->storage(GL_DEPTH24_STENCIL8, size);
    fb->attach(GL_COLOR_ATTACHMENT0, color, 0);
    fb->attach(GL_DEPTH_STENCIL_ATTACHMENT, depthStencil, 0);
    fb->setAllDrawBuffers();
    return fb;
}

// A null script entry falls back to compiling fallbackSource; any other entry is taken as the
// shader path. For example, redaStage looks up commonResources.REDA_shader.frag.
PostfxStage* newStage(ResourceManagerGroup* group, const char* name, const char* section,
                      const char* key, const std::string& fallbackSource) {
    PostfxStage* stage = group->newPostfxStage(name);
    stage->create();
    stage->initGeometry();
    nlohmann::json file = scriptValue({"commonResources", section, key});
    if (file.is_null())
        stage->compileShaders(fallbackSource);
    else
        stage->loadShaders(file.get<std::string>());
    return stage;
}

// The cast holds only for framebuffers built by newPingPong, which attach a local texture named
// "color".
Texture* colorOf(Framebuffer* fb) {
    return static_cast<Texture*>(fb->getLocalTexture("color"));
}

float track(const char* name, double time) {
    // Before the sync client exists every track reads 0, as a missing track does.
    return syncRocket ? static_cast<float>(syncRocket->getValue(name, time)) : 0.0f;
}

} // namespace

// The fallback source is copied into a public string, and init hands that string to newStage.
PostfxChain::PostfxChain() : defaultFragmentSource(defaultFragment) {}

PostfxChain::~PostfxChain() = default;

// sharedGroup must exist first, because every helper below creates its resources inside it. This
// method returns true in every case.
bool PostfxChain::init() {
    sharedGroup = rootGroup.newGroup("sharedResources");
    samplerPoint = newSampler(sharedGroup, "sampler_point", GL_NEAREST, GL_NEAREST);
    samplerPointMip =
        newSampler(sharedGroup, "sampler_pointMip", GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST);
    samplerLinear = newSampler(sharedGroup, "sampler_linear", GL_LINEAR, GL_LINEAR);
    samplerLinearMip =
        newSampler(sharedGroup, "sampler_linearMip", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);

    ditherTexture = loadTexture(sharedGroup, "dither", GL_NEAREST, GL_NEAREST);
    blueNoiseTexture = loadTexture(sharedGroup, "blueNoise", GL_NEAREST, GL_NEAREST);
    bloomMaskTexture = loadTexture(sharedGroup, "bloomMask", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);

    // Only the storage is allocated here: 512x512 per face in R11F_G11F_B10F, with no pixel data
    // loaded.
    envCubeTexture = sharedGroup->newTextureCube("envCube", GL_TEXTURE_CUBE_MAP);
    envCubeTexture->create(GL_TEXTURE_CUBE_MAP);
    envCubeTexture->setParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    envCubeTexture->setParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    envCubeTexture->setParameter(GL_TEXTURE_WRAP_S, GL_REPEAT);
    envCubeTexture->setParameter(GL_TEXTURE_WRAP_T, GL_REPEAT);
    envCubeTexture->setParameter(GL_TEXTURE_WRAP_R, GL_REPEAT);
    envCubeTexture->storage(GL_R11F_G11F_B10F, glm::ivec2(512, 512));

    // The ping-pong size is taken once, from the viewport at init.
    glm::ivec2 size = demoWindow.getViewportSize();
    fbPing = newPingPong(sharedGroup, "fbPing", size);
    fbPong = newPingPong(sharedGroup, "fbPong", size);

    redaStage = newStage(sharedGroup, "REDA_shader", "REDA_shader", "frag", defaultFragmentSource);
    toneMapperStage =
        newStage(sharedGroup, "toneMapper", "tonemapper", "frag", defaultFragmentSource);
    huitchStage = newStage(sharedGroup, "huitch", "postfx", "huitchFrag", defaultFragmentSource);
    overlayStage = newStage(sharedGroup, "overlay", "postfx", "overlayFrag", defaultFragmentSource);

    // Each node goes into ownedNodes right after new, so the unique_ptr owns it. The typed raw
    // pointer stays for direct access, and the group only links the node by name.
    bloomNode = new nodeBloom("bloom");
    ownedNodes.emplace_back(bloomNode);
    sharedGroup->attachNode("bloom", bloomNode);
    bloomNode->init();
    // The bloom mask is bound after init, as the node's "in_bloomTex" input.
    bloomNode->setInput("in_bloomTex", bloomMaskTexture);

    dofNode = new nodeDepthOfField("dof");
    ownedNodes.emplace_back(dofNode);
    sharedGroup->attachNode("dof", dofNode);
    // This node receives the render size, unlike the ping-pong buffers, which use the viewport
    // size. The value is set before init.
    dofNode->setVariable("resolution", glm::vec2(demoWindow.getRenderSize()));
    dofNode->init();

    cubeNode = new nodeEquirectToCubemap("eqr2cube_global");
    ownedNodes.emplace_back(cubeNode);
    sharedGroup->attachNode("eqr2cube_global", cubeNode);
    cubeNode->init();
    return true;
}

// The first held key in B, Z, M order wins. For example, trackType 0 with Z and M held gives 2,
// and with no key held trackType passes through unchanged.
int PostfxChain::glitchTypeForKeys(int trackType, bool bDown, bool zDown, bool mDown) {
    if (bDown)
        return 1;
    if (zDown)
        return 2;
    if (mDown)
        return 3;
    return trackType;
}

// An injected query replaces the GLFW lookup entirely. Without a window handle every key reads as
// up.
bool PostfxChain::keyDown(int key) const {
    if (keyQuery)
        return keyQuery(key);
    GLFWwindow* window = demoWindow.getHandle();
    return window && glfwGetKey(window, key) == GLFW_PRESS;
}

// output is whatever the framebuffer classes last bound; if that is null, render does nothing this
// frame. Before init fbPing is null, so the clear is skipped, but the tracks are still read.
void PostfxChain::beginFrame(double time) {
    output = currentFramebuffer;
    if (fbPing) {
        fbPing->bind(GL_FRAMEBUFFER);
        // A frame without a part shows black, not the picture of the last frame drawn.
        const GLfloat black[] = {0.0f, 0.0f, 0.0f, 1.0f};
        glClearNamedFramebufferfv(fbPing->getHandle(), GL_COLOR, 0, black);
    }

    // Every field is reloaded from its track each frame, so a value dragged in the panel lasts
    // only for the frame in which it was dragged.
    exposure = track("tonemap#exposure", time);
    whiteblend = track("postfx#whiteblend", time);
    zoomfactor = track("postfx#zoomfactor", time);
    glvel = track("postfx#glvel", time);
    glcolor = track("postfx#glcolor", time);
    gldots.x = track("postfx#gldots.x", time);
    gldots.y = track("postfx#gldots.y", time);
    gldots.z = track("postfx#gldots.z", time);
    focusPoint = track("dof#focusPoint", time);
    focusScale = track("dof#focusScale", time);
    dofRadius = track("dof#radius", time);
    dofSamples = track("dof#samples", time);
    // The editor can send any value; out-of-range ones saturate instead of being undefined.
    redaType = truncateToInt(syncRocket ? syncRocket->getValue("reda#type", time) : 0.0);
    redaRand = track("reda#rand", time);
    redaGamma = track("reda#gamma", time);
    redaFreq = track("reda#freq", time);
    bloomThreshold = track("bloom#threshold", time);
    bloomIntensity = track("bloom#intensity", time);
    bloomThresholdSoftness = track("bloom#thresholdSoftness", time);

    // Keys are applied after the track read, so a held key overrides "reda#type" for this frame
    // only.
    redaType =
        glitchTypeForKeys(redaType, keyDown(GLFW_KEY_B), keyDown(GLFW_KEY_Z), keyDown(GLFW_KEY_M));

    // The part's tail runs the nodes in this frame: they get this frame's values, with what the
    // panel changes, before it.
    showControlPanel();
    applyNodeValues();
}

// The null checks let this run before init. dofPasses has no track; only the panel's slider
// changes it, so it keeps its value from frame to frame.
void PostfxChain::applyNodeValues() {
    if (dofNode) {
        dofNode->setVariable("focusScale", focusScale);
        dofNode->setVariable("focusPoint", focusPoint);
        dofNode->setVariable("maxRadius", dofRadius);
        dofNode->setVariable("maxSamples", dofSamples);
        dofNode->setVariable("passes", dofPasses);
    }
    if (bloomNode) {
        bloomNode->setVariable("threshold", bloomThreshold);
        bloomNode->setVariable("intensity", bloomIntensity);
        bloomNode->setVariable("thresholdSoftness", bloomThresholdSoftness);
    }
}

// The pivot (1, 0) puts the window's right edge 10 pixels from the display's right edge. Position
// and size apply only on first use, so a window the user moves or resizes stays put. For a
// 1920x1080 display the size is min(360, 864) = 360 wide and 540 high.
void PostfxChain::showControlPanel() {
    // At the top right, clear of the effector and the parts' windows at the left.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x - 10.0f, 10.0f), ImGuiCond_FirstUseEver,
                            ImVec2(1.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(std::min(360.0f, 0.45f * display.x), 0.5f * display.y),
                             ImGuiCond_FirstUseEver);
    // Ended whatever Begin reports, as every debug window is.
    if (ImGui::Begin("postfx control panel", nullptr, 0)) {
        ImGui::SliderFloat("zoomfactor", &zoomfactor, 0.0f, 1.0f, "%.3f");
        ImGui::SliderFloat("whiteblend", &whiteblend, 0.0f, 1.0f, "%.3f");
        ImGui::SliderFloat("glvel", &glvel, 0.0f, 1.0f);
        ImGui::SliderFloat("glcolor", &glcolor, 0.0f, 1.0f);
        ImGui::SliderFloat("dofFocusScale", &focusScale, 0.0f, 40.0f, "%.3f",
                           ImGuiSliderFlags_Logarithmic);
        ImGui::SliderFloat("dofFocusPoint", &focusPoint, 0.0f, 40.0f);
        ImGui::SliderFloat("dofRadius", &dofRadius, 0.0f, 0.2f);
        ImGui::SliderFloat("dofSamples", &dofSamples, 0.0f, 128.0f);
        ImGui::SliderInt("dofPasses", &dofPasses, 1, 3, "%d");
    }
    ImGui::End();
}

// Returns early before init or when no output was recorded. Both passes read through texture unit
// 0: huitch turns the part's picture in fbPing into fbPong, then overlay writes fbPong into the
// output at the output's own size.
void PostfxChain::render(double time) {
    if (!fbPing || !fbPong || !output)
        return;

    fbPong->bind(GL_FRAMEBUFFER);
    colorOf(fbPing)->bind(0);
    ShaderProgram& huitch = huitchStage->getProgram();
    huitch.use();
    huitch.setUniform("t_texture0", 0);
    huitch.setUniform("g_resolution", glm::vec2(fbPong->getSize()));
    huitch.setUniform("g_time", static_cast<float>(time));
    huitch.setUniform("g_glvel", glvel);
    huitch.setUniform("g_gldots", gldots);
    huitch.setUniform("g_glcolor", glcolor);
    huitchStage->draw(true);

    output->bind(GL_FRAMEBUFFER);
    colorOf(fbPong)->bind(0);
    ShaderProgram& overlay = overlayStage->getProgram();
    overlay.use();
    overlay.setUniform("t_texture0", 0);
    overlay.setUniform("g_time", static_cast<float>(time));
    overlay.setUniform("g_resolution", glm::vec2(output->getSize()));
    overlay.setUniform("g_whiteblend", whiteblend);
    overlay.setUniform("g_zoomfactor", zoomfactor);
    overlayStage->draw(true);
}
