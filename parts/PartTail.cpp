/*
 * Builds the GPU resources every part needs and runs the shared post-processing tail. Framebuffers
 * are created in the part's resource group, with every local texture given storage before any is
 * attached. Stages compile either the shader the part's section names or a fallback. At render
 * time the tail alternates between two same-sized framebuffers: each pass reads one framebuffer's
 * colour and writes the other, and mipmaps are regenerated on the read side before a pass that
 * samples levels. The debug window's controls write straight into the shared chain's values.
 */
#include "parts/PartTail.h"

#include "gl/Framebuffer.h"
#include "gl/PostfxStage.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Sampler.h"
#include "gl/Texture2D.h"
#include "nodes/PostfxChain.h"
#include "nodes/nodeBloom.h"
#include "nodes/nodeDepthOfField.h"

#include <imgui.h>
#include <imgui_stdlib.h>
#include <nlohmann/json.hpp>

// The mipmapped minification filter reads the levels that tailMipmaps regenerates each frame.
void setTrilinearSampling(Texture& texture, GLint wrap) {
    texture.setParameter(GL_TEXTURE_MIN_FILTER, GLint{GL_LINEAR_MIPMAP_LINEAR});
    texture.setParameter(GL_TEXTURE_MAG_FILTER, GLint{GL_LINEAR});
    texture.setParameter(GL_TEXTURE_WRAP_S, wrap);
    texture.setParameter(GL_TEXTURE_WRAP_T, wrap);
}

Framebuffer* buildPartFramebuffer(ResourceManagerGroup& group, const char* name,
                                  std::initializer_list<LocalTextureSpec> textures, glm::ivec2 size,
                                  GLsizei levels) {
    Framebuffer* framebuffer = group.newFramebuffer(name);
    framebuffer->create(GL_FRAMEBUFFER);
    for (const auto& spec : textures) {
        auto* texture =
            static_cast<Texture2D*>(framebuffer->newLocalTexture(spec.name, GL_TEXTURE_2D));
        texture->create(GL_TEXTURE_2D);
        setTrilinearSampling(*texture);
        // levels 0 takes the storage call without a level count; any other value allocates exactly
        // that many levels.
        if (levels == 0)
            texture->storage(spec.internalFormat, size);
        else
            texture->storage(levels, spec.internalFormat, size);
    }
    // Attaching happens in a second loop, after every texture has storage, in the listed order,
    // and only at level 0.
    for (const auto& spec : textures)
        framebuffer->attach(spec.attachment, framebuffer->getLocalTexture(spec.name), 0);
    framebuffer->setAllDrawBuffers();
    return framebuffer;
}

Framebuffer* buildColorDepthFramebuffer(ResourceManagerGroup& group, const char* name,
                                        GLenum colorFormat, glm::ivec2 size, GLsizei levels) {
    return buildPartFramebuffer(
        group, name,
        {{"color", colorFormat, GL_COLOR_ATTACHMENT0},
         {"depthStencil", GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT}},
        size, levels);
}

PostfxStage* buildPartStage(ResourceManagerGroup& group, const char* name,
                            const nlohmann::json& section, const char* shaderKey,
                            const std::string* fallbackSource) {
    PostfxStage* stage = group.newPostfxStage(name);
    stage->create();
    stage->initGeometry();
    // A section that is not an object, or that lacks the key, falls back to inline source. A key
    // that is present but not a string makes get throw.
    if (section.is_object() && section.contains(shaderKey))
        stage->loadShaders(section[shaderKey].get<std::string>());
    else
        stage->compileShaders(fallbackSource ? *fallbackSource : postfxChain.defaultFragmentSource);
    return stage;
}

Texture* localTexture(Framebuffer* framebuffer, const char* name) {
    // dynamic_cast yields null when the texture is missing or of another type. The tail functions
    // dereference the result directly, so framebuffers passed to them must hold the names they ask
    // for.
    return dynamic_cast<Texture*>(framebuffer->getLocalTexture(name));
}

bool beginLameWindow() {
    // Below the effector window.
    ImGui::SetNextWindowPos(ImVec2(10.0f, 80.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(340.0f, 240.0f), ImGuiCond_FirstUseEver);
    // Begin returns false when the window is collapsed or clipped; endLameWindow must still
    // follow.
    return ImGui::Begin("lame", nullptr, 0);
}

void endLameWindow() {
    ImGui::End();
}

void lameTextControl(std::string& text) {
    ImGui::InputTextMultiline("text", &text);
}

void lameExposureControl(float& exposure) {
    ImGui::SliderFloat("exposure", &exposure, 0.0f, 30.0f, "%.3f", ImGuiSliderFlags_Logarithmic);
}

void lameGlitchControls() {
    // These values live in postfxChain, where tailGlitch reads them as uniforms, so an edit
    // affects whichever part's tail runs next.
    ImGui::SliderInt("ZX/BK glitch type", &postfxChain.redaType, 0, 3, "%d");
    ImGui::SliderFloat("ZX/BK glitch freq", &postfxChain.redaRand, 0.0f, 1.0f, "%.3f",
                       ImGuiSliderFlags_Logarithmic);
    ImGui::SliderFloat("ZX/BK glitch gamma", &postfxChain.redaGamma, 0.0f, 4.0f, "%.3f",
                       ImGuiSliderFlags_Logarithmic);
    ImGui::SliderFloat("ZX/BK glitch freq (hz)", &postfxChain.redaFreq, 0.0f, 15.0f, "%.3f");
}

void tailDepthOfField(Texture* color, Texture* depth, Framebuffer* output, glm::vec2 planes,
                      double time) {
    BaseNode* dof = postfxChain.dofNode;
    dof->setInput("in_texColor", color);
    dof->setInput("in_texDepth", depth);
    dof->setOutput("out_fb", output);
    dof->setVariable("projectionPlanes", planes);
    // Inputs, output and planes must all be set before process, which runs the node at this time.
    dof->process(time);
}

void tailMipmaps(Framebuffer* framebuffer) {
    // Rebuilds the colour chain from level 0, which the previous pass just wrote; otherwise the
    // levels would hold what was last generated.
    localTexture(framebuffer, "color")->generateMipmaps();
}

void tailGlitch(Framebuffer* input, Framebuffer* output, Framebuffer* sized, double time) {
    // The output is bound before drawing, and the input must be a different framebuffer, since its
    // colour is read on units 0 and 1.
    output->bind(GL_FRAMEBUFFER);
    Texture* color = localTexture(input, "color");
    color->bind(0);
    color->bind(1);
    // Unit 1 reads the same picture without filtering; unit 0 keeps the texture's own.
    postfxChain.samplerPointMip->bind(1);
    // The dither texture sits on unit 2, matching t_bluenoise below.
    postfxChain.ditherTexture->bind(2);
    ShaderProgram& program = postfxChain.redaStage->getProgram();
    program.use();
    program.setUniform("g_time", static_cast<float>(time));
    program.setUniform("t_texture0", GLint{0});
    program.setUniform("t_texture0_nearest", GLint{1});
    program.setUniform("t_bluenoise", GLint{2});
    program.setUniform("g_glrand", postfxChain.redaRand);
    program.setUniform("g_glfreq", postfxChain.redaFreq);
    program.setUniform("g_glgamma", postfxChain.redaGamma);
    program.setUniform("g_overlay", GLint{postfxChain.redaType});
    // The resolution comes from sized, not from input or output.
    program.setUniform("g_resolution", sized->getSize());
    postfxChain.redaStage->draw(true);
    // Later passes sampling unit 1 must get the texture's own filtering back.
    glBindSampler(1, 0);
}

void tailBloom(Framebuffer* input, Framebuffer* output, double time) {
    BaseNode* bloom = postfxChain.bloomNode;
    bloom->setInput("in_tex", localTexture(input, "color"));
    bloom->setOutput("out_fb", output);
    bloom->process(time);
}

void tailToneMap(Framebuffer* input, IFramebuffer* target, double time) {
    target->bind(GL_FRAMEBUFFER);
    localTexture(input, "color")->bind(0);
    ShaderProgram& program = postfxChain.toneMapperStage->getProgram();
    program.use();
    program.setUniform("t_texture0", GLint{0});
    // The exposure is the value the "lame" slider last left in the chain.
    program.setUniform("g_exposure", postfxChain.exposure);
    program.setUniform("g_colorTint", glm::vec3(1.0f));
    program.setUniform("g_time", static_cast<float>(time));
    postfxChain.toneMapperStage->draw(true);
}

void runDepthOfFieldFirstTail(Framebuffer* src, Framebuffer* dst, IFramebuffer* target,
                              glm::vec2 planes, double time, const char* depthName) {
    // src holds the scene's colour and depth, and the blurred result goes to dst.
    tailDepthOfField(localTexture(src, "color"), localTexture(src, depthName), dst, planes, time);
    tailMipmaps(dst);
    // dst is read and src overwritten, so src's scene colour must no longer be needed after depth
    // of field.
    tailGlitch(dst, src, dst, time);
    tailMipmaps(src);
    // Bloom reads the glitched picture in src and writes dst, whose depth-of-field result has
    // already been consumed.
    tailBloom(src, dst, time);
    // Only this last pass writes outside the two part framebuffers.
    tailToneMap(dst, target, time);
}
