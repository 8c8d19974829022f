/*
 * Builds and runs a bloom effect in a node graph. The constructor declares the node's slots and
 * fills its variables from the script's "nodes"/"bloom" section, or from fixed defaults. init
 * makes the GL objects at sizes derived from "downsampleRes", and process draws with them. Each
 * process binds one full-screen triangle and one framebuffer: thresholdPass shrinks the input into
 * "color", blurPass runs pairs of vertical and horizontal passes that each read the previous
 * result, and gather blends the input with the last two blur levels into the output framebuffer.
 * init must run before process, which returns false while fb is still null.
 */
#include "nodes/nodeBloom.h"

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
#include "runtime/DemoScript.h"
#include "runtime/DemoWindow.h"

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <variant>

namespace {

// Converts a texture's integer size to floats for the resolution uniforms the shaders receive.
glm::vec2 size2(const Texture* texture) {
    return glm::vec2(texture->getSize());
}

} // namespace

nodeBloom::nodeBloom(std::string name) : BaseNode("bloom->" + name) {
    declareInput("in_tex", NodeValueType::Texture);
    declareInput("in_bloomTex", NodeValueType::Texture);
    declareOutput("out_fb", NodeValueType::Framebuffer);
    declareVariable("inputUseMips", NodeValueType::Bool);
    declareVariable("downsampleRes", NodeValueType::IVec2);
    declareVariable("passes", NodeValueType::Int);
    declareVariable("intensity", NodeValueType::Double);
    declareVariable("scaleHoriz", NodeValueType::Double);
    declareVariable("scaleVert", NodeValueType::Double);
    declareVariable("thresholdSoft", NodeValueType::Bool);
    declareVariable("threshold", NodeValueType::Double);
    declareVariable("thresholdScale", NodeValueType::Double);
    declareVariable("thresholdSoftness", NodeValueType::Double);
    declareVariable("tint", NodeValueType::Vec3);

    setRange("intensity", true, 0.0f, 1.0f, 1.0f);
    setRange("scaleHoriz", true, 0.0f, 1.0f, 1.0f);
    setRange("scaleVert", true, 0.0f, 1.0f, 1.0f);
    setRange("threshold", true, 0.0f, 10.0f, 2.0f);
    setRange("thresholdScale", true, 0.0f, 10.0f, 2.0f);
    setRange("thresholdSoftness", true, 0.0f, 1.0f, 2.0f);
    setRange("tint", true, glm::vec3(0.0f), glm::vec3(1.0f), 1.0f);

    // The second side follows the window's shape; the conversion saturates so that a window
    // without an aspect yet cannot make it undefined.
    auto downsampleRes = [](int width) {
        // With width 720 and an aspect of 16/9 this gives 720 / 1.777… = 405, so the shrunk
        // picture is 720 × 405; without a section the width is 720.
        return glm::ivec2(width, truncateToInt(static_cast<float>(width) / demoWindow.getAspect()));
    };
    nlohmann::json section = scriptValue({"nodes", "bloom"});
    if (!section.is_null()) {
        // A copy: operator[] on a missing key adds a null there, whose reading throws.
        setVariable("downsampleRes", downsampleRes(section["downsampleRes"].get<int>()));
        setVariable("inputUseMips", section["inputUseMips"].get<bool>());
        setVariable("passes", section["passes"].get<int>());
        setVariable("scaleHoriz", section["scaleHoriz"].get<float>());
        setVariable("scaleVert", section["scaleVert"].get<float>());
        setVariable("intensity", section["intensity"].get<float>());
        setVariable("threshold", section["threshold"].get<float>());
        setVariable("thresholdScale", section["thresholdScale"].get<float>());
        setVariable("thresholdSoft", section["thresholdSoft"].get<bool>());
        setVariable("thresholdSoftness", section["thresholdSoftness"].get<float>());
        nlohmann::json tint = section["tint"];
        setVariable("tint",
                    glm::vec3(tint[0].get<float>(), tint[1].get<float>(), tint[2].get<float>()));
    } else {
        setVariable("downsampleRes", downsampleRes(720));
        setVariable("inputUseMips", false);
        setVariable("passes", 3);
        setVariable("scaleHoriz", 1.0);
        setVariable("scaleVert", 1.0);
        setVariable("intensity", 0.3);
        setVariable("threshold", 0.7);
        setVariable("thresholdScale", 1.0);
        setVariable("thresholdSoft", true);
        setVariable("thresholdSoftness", 0.05);
        setVariable("tint", glm::vec3(1.0f));
    }
}

// Halving is integer division, so odd sides round down. Starting from 720 × 405 the slots are
// 360×405, 360×202, 180×202, 180×101, 90×101, 90×50, 45×50, 45×25 and 22×25. A side of 1 becomes 0
// at its next halving.
std::array<glm::ivec2, nodeBloom::passTextureCount>
nodeBloom::passTextureSizes(glm::ivec2 downsampleRes) {
    std::array<glm::ivec2, passTextureCount> sizes{};
    glm::ivec2 size = downsampleRes;
    for (int i = 0; i < passTextureCount; ++i) {
        if (i % 2 == 0)
            size.x /= 2;
        else
            size.y /= 2;
        sizes[i] = size;
    }
    return sizes;
}

bool nodeBloom::init() {
    group = rootGroup.newGroup(getName());
    if (!createFullscreenTriangle(group, fsVbo, fsVao))
        return false;
    fb = group->newFramebuffer("fb");
    fb->create(GL_FRAMEBUFFER);
    fb->setAllDrawBuffers();

    // The constructor stores an ivec2 here in both branches, so std::get finds the type it asks
    // for.
    glm::ivec2 downsampleRes = std::get<glm::ivec2>(variables.at("downsampleRes"));
    color = group->newTexture2D("color", GL_TEXTURE_2D);
    createWorkTexture(color, GL_R11F_G11F_B10F, downsampleRes);
    auto sizes = passTextureSizes(downsampleRes);
    // Textures are named hpass at even and vpass at odd indices, with the index appended (hpass0,
    // vpass1, …), and each takes the size passTextureSizes gives for the same index.
    for (int i = 0; i < passTextureCount; ++i) {
        std::string passName = i % 2 == 0 ? "hpass" : "vpass";
        passName += std::to_string(i);
        passTextures[i] = group->newTexture2D(passName, GL_TEXTURE_2D);
        createWorkTexture(passTextures[i], GL_R11F_G11F_B10F, sizes[i]);
    }

    // Only magnification is set: minification keeps GL's default.
    linearNoMip = group->newSampler("linearNoMip");
    linearNoMip->create(0);
    linearNoMip->setParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    postfxVert = group->newVertexShader("postfxVert");
    if (!buildNodeVertexShader(postfxVert, postfxStageVertexSource))
        return false;

    // The file names are required even without a "bloom" section.
    auto file = [](const char* key) {
        return scriptValue({"nodes", "bloom", key}).get<std::string>();
    };
    downsampleProg = group->newShaderProgram("downsampleProg");
    downsampleFrag = group->newFragmentShader("downsampleFrag");
    loadProgram(file("downsampleFrag"), downsampleFrag, downsampleProg);
    hpassFrag = group->newFragmentShader("hpassFrag");
    hpassProg = group->newShaderProgram("hpassProg");
    loadProgram(file("hpassFrag"), hpassFrag, hpassProg);
    gatherFrag = group->newFragmentShader("gatherFrag");
    gatherProg = group->newShaderProgram("gatherProg");
    loadProgram(file("gatherFrag"), gatherFrag, gatherProg);
    return true;
}

// Builds a program from the shared postfxVert and the given fragment file, so postfxVert must be
// built first; init does that before any call.
bool nodeBloom::loadProgram(std::string fragmentFile, Shader* fragment, ShaderProgram* program) {
    return loadNodeProgram(postfxVert, fragmentFile, fragment, program);
}

bool nodeBloom::process(double /*time*/) {
    Texture* input = getInput<Texture*>("in_tex").value_or(nullptr);
    Framebuffer* output = getOutput<Framebuffer*>("out_fb").value_or(nullptr);
    if (!input || !output || !fb)
        return false;
    // Clamped so the loop never indexes past passTextures. With maxPasses 4 it reads indices up to
    // 2·3+1 = 7, and a value of 0 or less becomes 1.
    int passes = std::clamp(std::get<int>(variables.at("passes")), 1, maxPasses);

    GlStateGuard state;
    fsVao->bind();
    // color is attached before the first bind so the framebuffer has a colour target when bound;
    // each pass then puts its own target into attachment 0.
    fb->attach(GL_COLOR_ATTACHMENT0, color, 0);
    fb->setAllDrawBuffers();
    fb->bind(GL_FRAMEBUFFER);

    thresholdPass(input, color);
    float scaleVert = static_cast<float>(std::get<double>(variables.at("scaleVert")));
    float scaleHoriz = static_cast<float>(std::get<double>(variables.at("scaleHoriz")));
    // With passes 2, k=0 blurs color vertically into slot 0 and horizontally into slot 1; k=1
    // reads slot 1 into slot 2 and then slot 3. Each pair halves the width and then the height, so
    // each level has a quarter of the previous one's area.
    for (int k = 0; k < passes; ++k) {
        Texture* source = k == 0 ? color : passTextures[2 * k - 1];
        blurPass(source, passTextures[2 * k], hpassProg, true, scaleVert);
        blurPass(passTextures[2 * k], passTextures[2 * k + 1], hpassProg, false, scaleHoriz);
    }
    gather(input, output, passes);
    return true;
}

// Downsamples and thresholds source into target in one draw; the shader gets both resolutions to
// map between them. Without inputUseMips the linear sampler on unit 0 overrides the input's own
// filtering, and it is unbound afterwards so later draws on unit 0 see the texture's own
// parameters again.
void nodeBloom::thresholdPass(Texture* source, Texture* target) {
    bool useMips = getVariable<bool>("inputUseMips").value_or(false);
    source->bind(0);
    if (!useMips)
        linearNoMip->bind(0);
    fb->attach(GL_COLOR_ATTACHMENT0, target, 0);
    downsampleProg->use();
    downsampleProg->setUniform("t_source", 0);
    downsampleProg->setUniform("g_srcResolution", size2(source));
    downsampleProg->setUniform("g_dstResolution", size2(target));
    downsampleProg->setUniform("g_threshold",
                               static_cast<float>(std::get<double>(variables.at("threshold"))));
    downsampleProg->setUniform(
        "g_thresholdScale", static_cast<float>(std::get<double>(variables.at("thresholdScale"))));
    downsampleProg->setUniform("g_thresholdSoftness", static_cast<float>(std::get<double>(
                                                          variables.at("thresholdSoftness"))));
    // The flag reaches the shader as an integer, 1 or 0.
    downsampleProg->setUniform("g_thresholdSoft",
                               std::get<bool>(variables.at("thresholdSoft")) ? 1 : 0);
    // The viewport is set to the smaller target so the full-screen triangle covers exactly the
    // target.
    glViewport(0, 0, target->getSize().x, target->getSize().y);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (!useMips)
        glBindSampler(0, 0);
}

// One separable blur step: g_direction picks the axis, (0,1) for vertical and (1,0) for
// horizontal, and g_scale widens or narrows it. Each target is smaller than its source, so the
// viewport is reset to the target on every call.
void nodeBloom::blurPass(Texture* source, Texture* target, ShaderProgram* program, bool vertical,
                         float scale) {
    source->bind(0);
    fb->attach(GL_COLOR_ATTACHMENT0, target, 0);
    program->use();
    program->setUniform("t_source", 0);
    program->setUniform("g_direction", vertical ? glm::vec2(0.0f, 1.0f) : glm::vec2(1.0f, 0.0f));
    program->setUniform("g_scale", scale);
    program->setUniform("g_srcResolution", size2(source));
    program->setUniform("g_dstResolution", size2(target));
    glViewport(0, 0, target->getSize().x, target->getSize().y);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void nodeBloom::gather(Texture* input, Framebuffer* output, int passes) {
    output->bind(GL_FRAMEBUFFER);
    input->bind(0);
    // The two smallest levels are read. With passes 3, t_blur1 is slot 5 and t_blur2 is slot 3;
    // with passes 1 they are slot 1 and the thresholded color.
    passTextures[2 * passes - 1]->bind(1);
    (passes > 1 ? passTextures[2 * passes - 3] : color)->bind(2);
    gatherProg->use();
    gatherProg->setUniform("t_source", 0);
    gatherProg->setUniform("t_blur1", 1);
    gatherProg->setUniform("t_blur2", 2);
    // g_bloomTexture tells the shader whether t_bloomtex on unit 3 is bound: 1 with an in_bloomTex
    // input, 0 without.
    if (Texture* mask = getInput<Texture*>("in_bloomTex").value_or(nullptr)) {
        mask->bind(3);
        gatherProg->setUniform("t_bloomtex", 3);
        gatherProg->setUniform("g_bloomTexture", 1);
    } else {
        gatherProg->setUniform("g_bloomTexture", 0);
    }
    // The output's own "color" texture gives the size; a target without one falls back to
    // its recorded size instead of dereferencing nothing.
    BaseTexture* outColor = output->getLocalTexture("color");
    glm::ivec2 size = outColor ? glm::ivec2(outColor->getSize()) : glm::ivec2(output->getSize());
    gatherProg->setUniform("g_dstResolution", glm::vec2(size));
    gatherProg->setUniform("g_intensity",
                           static_cast<float>(std::get<double>(variables.at("intensity"))));
    gatherProg->setUniform("g_tintColor", std::get<glm::vec3>(variables.at("tint")));
    glViewport(0, 0, size.x, size.y);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}
