/*
 * Builds and runs a depth-of-field effect in a node graph. The constructor declares the node's
 * slots and fills its variables from the script's "nodes"/"dof" section or from defaults. init
 * makes three half-float work textures at the working size plus four programs, and process draws
 * with them. Each process first writes a circle-of-confusion texture from colour and depth, then
 * runs a blur pass, an optional propagate pass and an optional final gather; passPlan chooses
 * which passes run and where each one writes. init needs "resolution" set first and must run
 * before process, which returns false while ping is null.
 */
#include "nodes/nodeDepthOfField.h"

#include "gl/BufferObject.h"
#include "gl/Framebuffer.h"
#include "gl/PostfxStage.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Sampler.h"
#include "gl/Shader.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture2D.h"
#include "gl/VertexArray.h"
#include "nodes/GlStateGuard.h"
#include "nodes/postfxNodeSupport.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace {

// Float size of a texture, for the resolution uniforms.
glm::vec2 size2(BaseTexture* texture) {
    return glm::vec2(texture->getSize());
}

} // namespace

nodeDepthOfField::nodeDepthOfField(std::string name) : BaseNode("bloom->" + name) {
    declareInput("in_texColor", NodeValueType::Texture);
    declareInput("in_texDepth", NodeValueType::Texture);
    declareOutput("out_fb", NodeValueType::Framebuffer);
    declareVariable("useMipmaps", NodeValueType::Bool);
    declareVariable("resolution", NodeValueType::Vec2);
    declareVariable("downsampleFactor", NodeValueType::Int);
    declareVariable("passes", NodeValueType::Int);
    declareVariable("projectionPlanes", NodeValueType::Vec2);
    declareVariable("uniformCoc", NodeValueType::Bool);
    declareVariable("maxRadius", NodeValueType::Double);
    declareVariable("radiusScale", NodeValueType::Double);
    declareVariable("focusScale", NodeValueType::Double);
    declareVariable("focusPoint", NodeValueType::Double);

    nlohmann::json section = scriptValue({"nodes", "dof"});
    if (!section.is_null()) {
        setVariable("downsampleFactor", section["downsampleFactor"].get<int>());
        setVariable("passes", section["passes"].get<int>());
        setVariable("uniformCoc", section["uniformCoc"].get<bool>());
        setVariable("maxRadius", section["maxRadius"].get<float>());
        setVariable("maxSamples", section["maxSamples"].get<float>());
    } else {
        setVariable("downsampleFactor", 1);
        setVariable("passes", 1);
        setVariable("uniformCoc", true);
        setVariable("maxRadius", 0.07);
        setVariable("maxSamples", 64);
    }
    setVariable("useMipmaps", false);
    setVariable("focusScale", 1.0);
    setVariable("focusPoint", 1.0);
    setVariable("projectionPlanes", glm::vec2(0.1f, 100.0f));
}

// A resolution of 1920 × 1080 with factor 2 gives 960 × 540. A factor of 0 or -3 counts as 1 and
// gives 1920 × 1080. Division is integer, so a height of 1081 / 2 gives 540.
glm::ivec2 nodeDepthOfField::workingSize(glm::vec2 resolution, int downsampleFactor) {
    int factor = downsampleFactor < 1 ? 1 : downsampleFactor;
    return glm::ivec2(truncateToInt(resolution.x), truncateToInt(resolution.y)) / factor;
}

// Propagate runs only for more than one pass, and the final gather only at a reduced size. For
// example, passes 2 at full size gives {true, false}, and passes 1 downsampled gives {false,
// true}.
nodeDepthOfField::PassPlan nodeDepthOfField::passPlan(int passes, bool downsampled) {
    return {passes > 1, downsampled};
}

bool nodeDepthOfField::init() {
    group = rootGroup.newGroup(getName());
    if (!createFullscreenTriangle(group, fsVbo, fsVao))
        return false;
    fb = group->newFramebuffer("fb");
    fb->create(GL_FRAMEBUFFER);
    fb->setAllDrawBuffers();

    auto resolution = getVariable<glm::vec2>("resolution");
    if (!resolution) {
        std::cerr << getName() << "::init() error: no resolution passed!" << std::endl;
        return false;
    }
    int factor = getVariable<int>("downsampleFactor").value_or(1);
    // Kept for process, whose final pass brings the working-size result back to out_fb's size.
    downsampled = factor > 1;
    glm::ivec2 size = workingSize(*resolution, factor);

    coc = group->newTexture2D("coc", GL_TEXTURE_2D);
    createWorkTexture(coc, GL_RGBA16F, size);
    ping = group->newTexture2D("ping", GL_TEXTURE_2D);
    createWorkTexture(ping, GL_RGBA16F, size);
    pong = group->newTexture2D("pong", GL_TEXTURE_2D);
    createWorkTexture(pong, GL_RGBA16F, size);

    linearNoMip = group->newSampler("linearNoMip");
    createLinearClampSampler(linearNoMip);

    postfxVert = group->newVertexShader("postfxVert");
    if (!buildNodeVertexShader(postfxVert, postfxStageVertexSource))
        return false;

    // The file names are required even without a "dof" section.
    auto file = [](const char* key) {
        return scriptValue({"nodes", "dof", key}).get<std::string>();
    };
    cocProg = group->newShaderProgram("cocProg");
    cocFrag = group->newFragmentShader("cocFrag");
    loadProgram(file("cocFrag"), cocFrag, cocProg);
    dofFrag = group->newFragmentShader("dofFrag");
    dofProg = group->newShaderProgram("dofProg");
    loadProgram(file("dofFrag"), dofFrag, dofProg);
    propagateFrag = group->newFragmentShader("propagateFrag");
    propagateProg = group->newShaderProgram("propagateProg");
    loadProgram(file("propagateFrag"), propagateFrag, propagateProg);
    gatherFrag = group->newFragmentShader("gatherFrag");
    gatherProg = group->newShaderProgram("gatherProg");
    loadProgram(file("gatherFrag"), gatherFrag, gatherProg);
    return true;
}

bool nodeDepthOfField::loadProgram(std::string fragmentFile, Shader* fragment,
                                   ShaderProgram* program) {
    return loadNodeProgram(postfxVert, fragmentFile, fragment, program);
}

bool nodeDepthOfField::process(double /*time*/) {
    Texture* color = getInput<Texture*>("in_texColor").value_or(nullptr);
    Texture* depth = getInput<Texture*>("in_texDepth").value_or(nullptr);
    Framebuffer* output = getOutput<Framebuffer*>("out_fb").value_or(nullptr);
    // Without init there is nothing to draw with either.
    if (!color || !depth || !output || !ping)
        return false;

    // pixelSize is one texel of the working size, 1/960 × 1/540 for 960 × 540. radius scales
    // maxRadius by the working width, so 0.07 × 960 = 67.2.
    glm::vec2 pixelSize = glm::vec2(1.0f) / size2(ping);
    float samples = static_cast<float>(getVariable<double>("maxSamples").value_or(64.0));
    float radius =
        static_cast<float>(getVariable<double>("maxRadius").value_or(1.0) * ping->getSize().x);
    bool useMipmaps = getVariable<bool>("useMipmaps").value_or(false);

    GlStateGuard state;
    fsVao->bind();
    // Unless mipmaps are wanted, units 0 to 2 sample through the linear sampler, which overrides
    // each bound texture's own filtering.
    if (!useMipmaps)
        for (GLuint unit = 0; unit < 3; ++unit)
            linearNoMip->bind(unit);

    // Writes each pixel's circle of confusion into coc at the working size, reading colour on unit
    // 0 and depth on unit 1.
    fb->attach(GL_COLOR_ATTACHMENT0, coc, 0);
    fb->setAllDrawBuffers();
    fb->bind(GL_FRAMEBUFFER);
    cocProg->use();
    color->bind(0);
    depth->bind(1);
    cocProg->setUniform("t_color", 0);
    cocProg->setUniform("t_depth", 1);
    cocProg->setUniform("g_pixelSize", pixelSize);
    cocProg->setUniform("g_maxRadius", radius);
    cocProg->setUniform(
        "g_projPlanes",
        getVariable<glm::vec2>("projectionPlanes").value_or(glm::vec2(0.1f, 100.0f)));
    cocProg->setUniform("g_focusScale",
                        static_cast<float>(getVariable<double>("focusScale").value_or(1.0)));
    // focusPoint is sent as its reciprocal, so a focusPoint of 0 yields infinity.
    cocProg->setUniform("g_oneOverFocusPoint",
                        static_cast<float>(1.0 / getVariable<double>("focusPoint").value_or(1.0)));
    cocProg->setUniform("g_srcResolution", size2(color));
    cocProg->setUniform("g_dstResolution", glm::vec2(fb->getSize()));
    glViewport(0, 0, fb->getSize().x, fb->getSize().y);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    PassPlan plan = passPlan(getVariable<int>("passes").value_or(1), downsampled);
    // With one pass at full size both flags are false, so the blur goes straight to out_fb and no
    // further pass runs. Whenever a later pass follows, the blur lands in pong instead.
    bool dofIntoFb = plan.propagate || plan.final;
    IFramebuffer* target = output;
    if (dofIntoFb) {
        fb->attach(GL_COLOR_ATTACHMENT0, pong, 0);
        target = fb;
    }
    dofProg->use();
    target->bind(GL_FRAMEBUFFER);
    coc->bind(0);
    ping->bind(1);
    depth->bind(2);
    dofProg->setUniform("t_color", 0);
    dofProg->setUniform("t_dof", 1);
    dofProg->setUniform("t_depth", 2);
    dofProg->setUniform("g_firstPass", 1);
    dofProg->setUniform("g_pixelSize", pixelSize);
    dofProg->setUniform("g_maxRadius", radius);
    dofProg->setUniform("g_maxSamples", samples);
    dofProg->setUniform("g_startAngle", 0.0f);
    dofProg->setUniform("g_srcResolution", size2(ping));
    dofProg->setUniform("g_dstResolution", glm::vec2(target->getSize()));
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Names the texture the final gather reads: pong, unless the propagate pass rewrites the
    // result into ping.
    Texture* blurred = pong;

    // Reads pong and writes either out_fb or, when a final gather follows, ping through fb.
    if (plan.propagate) {
        target = output;
        if (plan.final) {
            fb->attach(GL_COLOR_ATTACHMENT0, ping, 0);
            target = fb;
            blurred = ping;
        }
        propagateProg->use();
        target->bind(GL_FRAMEBUFFER);
        pong->bind(0);
        depth->bind(1);
        propagateProg->setUniform("t_color", 0);
        propagateProg->setUniform("t_dof", 1);
        propagateProg->setUniform("t_depth", 1);
        propagateProg->setUniform("g_pixelSize", pixelSize);
        propagateProg->setUniform("g_srcResolution", size2(pong));
        propagateProg->setUniform("g_dstResolution", glm::vec2(target->getSize()));
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // Combines the full-size colour with the blurred working-size texture; it is the only pass
    // that sets the viewport to out_fb's size.
    if (plan.final) {
        gatherProg->use();
        output->bind(GL_FRAMEBUFFER);
        color->bind(0);
        blurred->bind(1);
        gatherProg->setUniform("t_source", 0);
        gatherProg->setUniform("t_dof", 1);
        gatherProg->setUniform("g_pixelSize", pixelSize);
        gatherProg->setUniform("g_maxRadius", radius);
        gatherProg->setUniform("g_srcResolution", size2(color));
        gatherProg->setUniform("g_dstResolution", glm::vec2(output->getSize()));
        glViewport(0, 0, output->getSize().x, output->getSize().y);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // Undoes the sampler binds made above, so later users of units 0 to 2 see their textures' own
    // parameters.
    if (!useMipmaps)
        for (GLuint unit = 0; unit < 3; ++unit)
            glBindSampler(unit, 0);
    return true;
}
