/*
 * Builds and draws the sprite field scene that two parts share. init creates every buffer,
 * texture, framebuffer and program in the part's group, and throws at the first shader that fails.
 * A frame then needs beginFrame, setCamera, computeFog and drawScene in that order: the compute
 * and draw passes read the view and proj that setCamera stores, and drawScene renders into fbSrc
 * as beginScene bound and cleared it. The compute pass writes pointVbo through storage binding 0,
 * and drawFog reads the same buffer as point vertices through pointVao. drawScene ends with the
 * depth test and blending off.
 */
#include "parts/SpriteField.h"

#include "gl/BufferObject.h"
#include "gl/Framebuffer.h"
#include "gl/PostfxStage.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Shader.h"
#include "gl/ShaderException.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture2D.h"
#include "gl/VertexArray.h"
#include "nodes/ImageToClouds.h"
#include "nodes/PostfxChain.h"
#include "parts/CameraPaths.h"
#include "parts/CaptionOverlay.h"
#include "parts/PartTail.h"
#include "runtime/DemoScript.h"
#include "runtime/DemoWindow.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>

struct FogPointVertex {
    glm::vec4 a0;
    glm::vec4 a1;
    static constexpr std::array<VertexAttribute, 2> attributes{{{0, 4, 0}, {1, 4, 16}}};
};
// This is the stride that setData reserves per fog point and that pointVao reads; a0 starts at
// byte 0 and a1 at byte 16.
static_assert(sizeof(FogPointVertex) == 32);

namespace {

// Loads the source file whose path `file` holds and compiles it; a failed compile throws
// ShaderException with code 0, so init stops at the first bad shader.
Shader* buildShader(Shader* shader, const nlohmann::json& file) {
    shader->create(0);
    shader->loadFromFile(file.get<std::string>());
    if (!shader->compile()) {
        throw ShaderException(0, shader);
    }
    return shader;
}

// Attaches the shaders in list order and links; a failed link throws ShaderException with code 1.
ShaderProgram* buildProgram(ResourceManagerGroup& group, const char* name,
                            std::initializer_list<Shader*> shaders) {
    ShaderProgram* program = group.newShaderProgram(name);
    program->create();
    for (Shader* shader : shaders) {
        program->attach(shader);
    }
    if (!program->link()) {
        throw ShaderException(1, program);
    }
    return program;
}

// "color" trilinear and clamped with the full mip chain, "depth" one level without
// parameters, both at the viewport size.
Framebuffer* buildFieldFramebuffer(ResourceManagerGroup& group, const char* name,
                                   GLenum colourFormat, bool colourMips, glm::ivec2 size) {
    Framebuffer* framebuffer = group.newFramebuffer(name);
    framebuffer->create(GL_FRAMEBUFFER);
    auto* colour = static_cast<Texture2D*>(framebuffer->newLocalTexture("color", GL_TEXTURE_2D));
    auto* depth = static_cast<Texture2D*>(framebuffer->newLocalTexture("depth", GL_TEXTURE_2D));
    colour->create(GL_TEXTURE_2D);
    depth->create(GL_TEXTURE_2D);
    setTrilinearSampling(*colour);
    // With mips, the level count is left to the storage overload; fbTonemapped passes false and
    // gets a single level.
    if (colourMips) {
        colour->storage(colourFormat, size);
    } else {
        colour->storage(1, colourFormat, size);
    }
    depth->storage(1, GL_DEPTH_COMPONENT32F, size);
    framebuffer->attach(GL_COLOR_ATTACHMENT0, colour, 0);
    framebuffer->attach(GL_DEPTH_ATTACHMENT, depth, 0);
    framebuffer->setAllDrawBuffers();
    return framebuffer;
}

// Narrows the double that captionTrack returns to float.
float track(const char* name, double time) {
    return static_cast<float>(captionTrack(name, time));
}

} // namespace

SpriteField::SpriteField() : defaultFragmentSource(postfxChain.defaultFragmentSource) {}

SpriteField::~SpriteField() = default;

void SpriteField::init(ResourceManagerGroup& group, const nlohmann::json& section,
                       const char* cloudName) {
    const nlohmann::json& script = demoScript;
    // The cloud's shaders and sprite come from the script's shared "imageToClouds" node, not from
    // the part's section; at() throws if a key is missing.
    const nlohmann::json& cloudSection = script.at("nodes").at("imageToClouds");

    pointVbo = group.newBuffer("pointVbo", GL_ARRAY_BUFFER);
    pointVbo->create(GL_ARRAY_BUFFER);
    // Reserved with no initial data: 131072 points of 32 bytes make 4194304 bytes. The size is
    // formed as GLsizeiptr before the multiplication.
    pointVbo->setData(nullptr, GLsizeiptr{sizeof(FogPointVertex)} * numFogPoints, GL_DYNAMIC_DRAW);
    pointVao = group.newVertexArray("pointVao");
    pointVao->create();
    pointVao->attachVertexBuffer<FogPointVertex>(pointVbo);

    texSprite = group.newTexture2D("texSprite", GL_TEXTURE_2D);
    texSprite->create(GL_TEXTURE_2D);
    setTrilinearSampling(*texSprite);
    // An unreadable sprite leaves the texture without storage; the scene still draws.
    texSprite->loadFromFile(cloudSection.at("sprite").get<std::string>(), true, true);

    cloudVbo = group.newBuffer("cloudVbo", GL_ARRAY_BUFFER);
    cloudVbo->create(GL_ARRAY_BUFFER);
    cloudVao = group.newVertexArray("cloudVao");
    cloudVao->create();

    // The node fills cloudVbo and cloudVao through its outputs; numPoints comes from cloudPoints,
    // 32 by default.
    clouds = std::make_unique<ImageToClouds>(cloudName);
    clouds->setOutput("out_vbo", cloudVbo);
    clouds->setOutput("out_vao", cloudVao);
    clouds->setVariable("numPoints", cloudPoints);
    clouds->setVariable("radius", section.at("radius").get<double>());
    clouds->setVariable("barrel", true);
    clouds->init();
    // A cloud that cannot be built leaves "totalPoints" unset: zero sprites are drawn.
    clouds->build();

    glm::ivec2 size = demoWindow.getViewportSize();
    // fbSrc and fbDst carry full colour mip chains; fbTonemapped has one level and a 10-bit colour
    // format.
    fbSrc = buildFieldFramebuffer(group, "fbSrc", GL_R11F_G11F_B10F, true, size);
    fbDst = buildFieldFramebuffer(group, "fbDst", GL_R11F_G11F_B10F, true, size);
    fbTonemapped = buildFieldFramebuffer(group, "fbTonemapped", GL_RGB10_A2, false, size);

    bdRender = buildPartStage(group, "bdRender", section, "backdropFrag");

    fogComp = buildShader(group.newComputeShader("fogComp"), section.at("fogComp"));
    fogCompProg = buildProgram(group, "fogCompProg", {fogComp});
    cloudVert = buildShader(group.newVertexShader("cloudVert"), cloudSection.at("morphVert"));
    cloudFrag = buildShader(group.newFragmentShader("cloudFrag"), cloudSection.at("morphFrag"));
    cloudDepthOnlyFrag = buildShader(group.newFragmentShader("cloudDepthOnlyFrag"),
                                     cloudSection.at("morphFrag_depthOnly"));
    cloudGeom = buildShader(group.newGeometryShader("cloudGeom"), cloudSection.at("morphGeom"));
    fogVert = buildShader(group.newVertexShader("fogVert"), section.at("fogVert"));
    fogFrag = buildShader(group.newFragmentShader("fogFrag"), section.at("fogFrag"));
    fogDepthOnlyFrag =
        buildShader(group.newFragmentShader("fogDepthOnlyFrag"), section.at("fogFrag_depthOnly"));
    fogGeom = buildShader(group.newGeometryShader("fogGeom"), section.at("fogGeom"));
    // Each depth-only program shares its vertex and geometry shaders with the colour program and
    // differs only in the fragment shader.
    cloudProg = buildProgram(group, "cloudProg", {cloudFrag, cloudVert, cloudGeom});
    cloudDepthOnlyProg =
        buildProgram(group, "cloudDepthOnlyProg", {cloudDepthOnlyFrag, cloudVert, cloudGeom});
    fogProg = buildProgram(group, "fogProg", {fogFrag, fogVert, fogGeom});
    fogDepthOnlyProg =
        buildProgram(group, "fogDepthOnlyProg", {fogDepthOnlyFrag, fogVert, fogGeom});
}

// beginFrame calls this before lameBlock, so slider edits to these four values hold for the
// current frame only; the tracks overwrite them on the next frame.
void SpriteField::readTracks(double time) {
    spriteSize = track("starfield#spriteSize", time);
    stripesStrength = track("starfield#stripes", time);
    layerWeights.y = track("starfield#layer.1", time);
    layerWeights.x = track("starfield#layer.0", time);
}

void SpriteField::lameBlock() {
    ImGui::SliderFloat("stripesStrength", &stripesStrength, 0.0f, 1.0f, "%.3f");
    lameExposureControl(postfxChain.exposure);
    ImGui::SliderFloat("spriteSize", &spriteSize, 0.0f, 2.0f, "%.3f", ImGuiSliderFlags_Logarithmic);
    ImGui::SliderFloat("lookatRadius", &lookatRadius, 0.0f, 30.0f, "%.3f",
                       ImGuiSliderFlags_Logarithmic);
    ImGui::SliderFloat2("layers", &layerWeights.x, 0.0f, 1.0f, "%.3f");
    ImGui::SliderFloat2("cameraRollVeolcity", &cameraRollVelocity.x, 0.0f, 1.0f, "%.3f");
}

glm::dvec3 SpriteField::readOrigin(double time, float& mix) const {
    glm::dvec3 origin;
    origin.z = captionTrack("starfield#origin.z", time);
    origin.y = captionTrack("starfield#origin.y", time);
    origin.x = captionTrack("starfield#origin.x", time);
    mix = track("starfield#origin.mix", time);
    return origin;
}

void SpriteField::beginScene() {
    fbSrc->bind(GL_FRAMEBUFFER);
    // Alpha is 1 here, unlike the raymarcher's clear to 0.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void SpriteField::beginFrame(double time) {
    beginScene();
    readTracks(time);
    if (beginLameWindow()) {
        lameBlock();
    }
    endLameWindow();
}

void SpriteField::setCamera(const CameraFrame& camera) {
    cameraOrigin = camera.eye;
    view = camera.view;
    // The aspect is read on each call, so a resized window gets a matching projection on the next
    // frame.
    proj = fieldProjection(fov, demoWindow.getAspect());
}

bool SpriteField::computeFog(double time) {
    pointVbo->bindBase(GL_SHADER_STORAGE_BUFFER, 0);
    fogCompProg->use();
    fogCompProg->setUniform("g_time", static_cast<float>(time));
    fogCompProg->setUniform("m_view", view);
    fogCompProg->setUniform("m_proj", proj);
    // Integer division: the default 131072 points give 2048 groups, and a count that is not a
    // multiple of 64 rounds the group count down.
    fogComp->dispatchCompute(numFogPoints / 64, 1, 1);
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    return true;
}

// Draws `count` points per instance, 64 instances by default, with the sprite on texture unit 0
// and projection and view combined into "m_proj".
void SpriteField::drawCloud(double time, unsigned count) {
    cloudVao->bind();
    cloudProg->use();
    texSprite->bind(0);
    cloudProg->setUniform("t_sprite", GLint{0});
    cloudProg->setUniform("g_spriteSize", spriteSize);
    cloudProg->setUniform("g_time", static_cast<float>(time));
    cloudProg->setUniform("m_proj", proj * view);
    cloudProg->setUniform("g_aspectRatio", demoWindow.getAspect());
    cloudProg->setUniform("g_layerWeights", layerWeights);
    glDrawArraysInstanced(GL_POINTS, 0, static_cast<GLsizei>(count),
                          static_cast<GLsizei>(cloudInstances));
}

// Draws all numFogPoints points with no matrices set here; the compute pass received view and
// proj.
void SpriteField::drawFog() {
    pointVao->bind();
    fogProg->use();
    fogProg->setUniform("g_spriteSize", spriteSize);
    fogProg->setUniform("g_aspectRatio", demoWindow.getAspect());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(numFogPoints));
}

bool SpriteField::drawScene(double time) {
    glEnable(GL_DEPTH_TEST);
    // Tested against the far depth of 1 that beginScene cleared, so any nearer fragment passes
    // where nothing has been drawn yet.
    glDepthFunc(GL_LESS);

    ShaderProgram& backdrop = bdRender->getProgram();
    backdrop.use();
    backdrop.setUniform("g_time", static_cast<float>(time));
    backdrop.setUniform("g_stripes_strength", stripesStrength);
    backdrop.setUniform("g_tanfov", std::tan(fov * 0.5f));
    backdrop.setUniform("g_origin", cameraOrigin);
    glm::ivec3 size = fbSrc->getSize();
    backdrop.setUniform("g_resolution", glm::ivec2(size.x, size.y));
    backdrop.setUniform("m_viewInv", view);
    backdrop.setUniform("m_proj", proj);
    bdRender->draw(false);

    // Zero when there is no node or no "totalPoints".
    unsigned count = clouds ? clouds->getVariable<unsigned>("totalPoints").value_or(0u) : 0u;

    // Depth only, for the depth of field of the tail.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    drawCloud(time, count);
    drawFog();

    // Additive colour, in any order.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The depth from the first pass stays in fbSrc for the tail but is not tested here, so every
    // sprite adds its light.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // The source is scaled by its own alpha; the destination is kept at full weight.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawCloud(time, count);
    drawFog();
    // Blend and depth test stay off when the scene ends, and the caller's caption finds them that
    // way.
    glDisable(GL_BLEND);
    return true;
}
