#include "parts/part_zq47video.h"

#include "gl/Framebuffer.h"
#include "gl/PostfxStage.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Texture2D.h"
#include "gl/mipLevelCount.h"
#include "nodes/PostfxChain.h"
#include "nodes/postfxNodeSupport.h"
#include "nodes/video/AV1Player.h"
#include "parts/PartTail.h"
#include "runtime/DemoWindow.h"
#include "runtime/Timeline.h"
#include "runtime/sync/Rocket.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

namespace {

// The player composes into a texture of this size whatever the clip's own size.
constexpr int videoWidth = 960;
constexpr int videoHeight = 540;

} // namespace

part_zq47video::part_zq47video(std::string name) : Part(std::move(name)) {}

// The player's decoder thread is joined here.
part_zq47video::~part_zq47video() = default;

bool part_zq47video::init(nlohmann::json& section) {
    group = rootGroup.newGroup(getName());

    tex_video = group->newTexture2D("tex_video", GL_TEXTURE_2D);
    tex_video->create(GL_TEXTURE_2D);
    setTrilinearSampling(*tex_video);
    tex_video->storage(mipLevelCount(videoWidth, videoHeight), GL_SRGB8_ALPHA8, videoWidth,
                       videoHeight);

    const glm::ivec2 viewport = demoWindow.getViewportSize();
    fbVideo = buildColorDepthFramebuffer(*group, "fbVideo", GL_R11F_G11F_B10F, viewport);
    fbDst = buildColorDepthFramebuffer(*group, "fbDst", GL_R11F_G11F_B10F, viewport);
    fbTonemapped = buildColorDepthFramebuffer(*group, "fbTonemapped", GL_RGBA16, viewport);

    player = std::make_unique<AV1Player>(getName());
    group->attachNode("av1_player", player.get());
    // A missing name reads as null, so the JSON type error tells; the script is left as it was.
    const nlohmann::json video =
        section.is_object() && section.contains("video") ? section["video"] : nlohmann::json();
    player->setVariable("filename", video.get<std::string>());
    // A clip that cannot be played leaves the texture as it is; the part still runs.
    player->init();
    // Set after init, so the texture keeps the storage made above.
    player->setOutput("texture", tex_video);

    texcopy = buildPartStage(*group, "texcopy", section, "videoCopyFrag");
    return true;
}

bool part_zq47video::render(double time) {
    IFramebuffer* output = currentFramebuffer;
    // Not cleared: the copy covers the whole framebuffer.
    fbVideo->bind(GL_FRAMEBUFFER);

    // The position passes through float precision; the player copes with any value a track
    // holds, NaN and infinities included.
    const float pos = static_cast<float>(syncRocket->getValue("video#pos", time));
    // An exported frame, and a picture drawn while stopped, wait for the frame of their time;
    // playback never waits for the decoder.
    player->setWaitForFrame(demoWindow.isVideoExport() || !demoTimeline.isRunning());
    player->process(static_cast<double>(pos));

    // Read every frame, so an edit in the window lasts for this frame only.
    int type = truncateToInt(syncRocket->getValue("video#tex.type", time));
    float mix = static_cast<float>(syncRocket->getValue("video#tex.mix", time));
    float scale = static_cast<float>(syncRocket->getValue("video#tex.scale", time));
    float bias = static_cast<float>(syncRocket->getValue("video#tex.bias", time));

    if (beginLameWindow()) {
        lameTextControl(text);
        ImGui::SliderFloat("size", &size, 0.0f, 30.0f, "%.3f");
        lameExposureControl(postfxChain.exposure);
        lameGlitchControls();
        ImGui::Separator();
        ImGui::SliderInt("texcopy_type", &type, 0, 3, "%d");
        ImGui::SliderFloat("texcopy_mix", &mix, 0.0f, 1.0f, "%.3f");
        ImGui::SliderFloat("texcopy_scale", &scale, 0.5f, 3.0f, "%.3f",
                           ImGuiSliderFlags_Logarithmic);
        ImGui::SliderFloat("texcopy_bias", &bias, -1.0f, 1.0f, "%.3f");
    }
    endLameWindow();

    tex_video->bind(0);
    ShaderProgram& program = texcopy->getProgram();
    program.use();
    program.setUniform("g_time", static_cast<float>(time));
    program.setUniform("g_type", type);
    program.setUniform("g_typeMix", mix);
    program.setUniform("g_typeScale", scale);
    program.setUniform("g_typeBias", bias);
    program.setUniform("t_texture0", GLint{0});
    program.setUniform("g_resolution", tex_video->getSize());
    texcopy->draw(true);

    tailMipmaps(fbVideo);
    tailGlitch(fbVideo, fbDst, fbDst, time);
    tailMipmaps(fbDst);
    tailBloom(fbDst, fbVideo, time);
    tailToneMap(fbVideo, output, time);
    return true;
}
