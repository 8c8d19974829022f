#include "parts/part_freedir.h"

#include "gl/Framebuffer.h"
#include "gl/PostfxStage.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Texture2D.h"
#include "nodes/PostfxChain.h"
#include "parts/PartTail.h"
#include "runtime/DemoWindow.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

namespace {

// The far plane into the depth buffer: the stage writes no depth, so without this the depth of
// field would read the captions of earlier frames.
void clearDepth(Framebuffer& framebuffer) {
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glDepthMask(GL_TRUE);
    glClearNamedFramebufferfi(framebuffer.getHandle(), GL_DEPTH_STENCIL, 0, 1.0f, 0);
    glDepthMask(depthMask);
}

// The caption's colour is the amigafield's, the part before this one in the sample: set here,
// so that it does not depend on which part drew text last.
const glm::vec4 captionColour(4.0f, 4.0f, 4.0f, 4.0f);

} // namespace

part_freedir::part_freedir(std::string name)
    : Part(std::move(name)), defaultFragmentSource(postfxChain.defaultFragmentSource) {
    caption.text = "AMIIIGAAA";
}

bool part_freedir::init(nlohmann::json& section) {
    group = rootGroup.newGroup(getName());

    texture = group->newTexture2D("texture", GL_TEXTURE_2D);
    texture->create(GL_TEXTURE_2D);
    setTrilinearSampling(*texture, GL_MIRRORED_REPEAT);
    // An unreadable image leaves the texture without storage; the stage still draws.
    texture->loadFromFile(section.at("texture").get<std::string>(), true, true);

    glm::ivec2 size = demoWindow.getViewportSize();
    fbSrc = buildColorDepthFramebuffer(*group, "fbSrc", GL_R11F_G11F_B10F, size);
    fbDst = buildColorDepthFramebuffer(*group, "fbDst", GL_R11F_G11F_B10F, size, 1);
    fbTonemapped = buildColorDepthFramebuffer(*group, "fbTonemapped", GL_RGBA16, size, 1);

    main = buildPartStage(*group, "main", section, "mainFrag", &defaultFragmentSource);
    return true;
}

bool part_freedir::render(double time) {
    IFramebuffer* target = currentFramebuffer;
    // The colour is not cleared: the stage covers every pixel.
    fbSrc->bind(GL_FRAMEBUFFER);
    clearDepth(*fbSrc);

    CaptionTracks tracks = readCaptionTracks(time);
    if (beginLameWindow()) {
        lameTextControl(caption.text);
        ImGui::SliderFloat("size", &tracks.size, 0.0f, 30.0f, "%.3f");
        lameExposureControl(postfxChain.exposure);
        lameGlitchControls();
    }
    endLameWindow();

    auto sync = static_cast<float>(captionTrack("freedir#sync.0", time));
    texture->bind(0);
    ShaderProgram& program = main->getProgram();
    program.use();
    program.setUniform("g_time", static_cast<float>(time));
    program.setUniform("t_texture0", GLint{0});
    program.setUniform("g_sync", sync);
    program.setUniform("g_resolution", fbSrc->getSize());
    main->draw(true);

    setCaptionColours(captionColour);
    drawCaption(":: bottom right ::", CaptionGlitchKind::Wide, time, tracks, 1, 4);

    // fbDst has a single level, so its mipmaps change nothing.
    runDepthOfFieldFirstTail(fbSrc, fbDst, target, glm::vec2(0.001f, 100.0f), time);
    return true;
}
