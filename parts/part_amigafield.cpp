/*
 * Renders one amigafield frame: the shared sprite field seen from a camera that takes no lookat
 * radius or roll, a fixed two-line caption, and the tail run step by step.
 */
#include "parts/part_amigafield.h"

#include "gl/Framebuffer.h"
#include "gl/IFramebuffer.h"
#include "gl/ResourceManagerGroup.h"
#include "nodes/TextRenderer.h"
#include "parts/CameraPaths.h"
#include "parts/PartTail.h"

#include <nlohmann/json.hpp>

part_amigafield::part_amigafield(std::string name) : Part(std::move(name)) {
    scene.targetLead = 1.6f;
    caption.text = "AMIIIGAAA";
}

bool part_amigafield::init(nlohmann::json& section) {
    group = rootGroup.newGroup(getName());
    scene.init(*group, section, "amigafield");
    // Caches only when the sans renderer exists; otherwise cacheHandle stays 0.
    if (textSans) {
        cacheHandle = textSans->cacheText(
            "sample text\ncache test\n12345678\nqel da nya\nbk rulez forever", 0, 0);
    }
    return true;
}

bool part_amigafield::render(double time) {
    IFramebuffer* target = currentFramebuffer;
    scene.beginFrame(time);

    float mix = 0.0f;
    glm::dvec3 tracked = scene.readOrigin(time, mix);
    // Only z is reshaped, through amigafieldOriginZ; x and y are the tracks' values narrowed to
    // float.
    glm::vec3 origin(static_cast<float>(tracked.x), static_cast<float>(tracked.y),
                     amigafieldOriginZ(tracked.z));
    CameraFrame camera = amigafieldCamera(time, origin, mix, scene.targetLead);
    scene.setCamera(camera);
    computeFog(time);
    drawScene(time);

    CaptionTracks tracks = readCaptionTracksWithLameBlock(caption, time);
    setCaptionColours(glm::vec4(4.0f, 4.0f, 4.0f, 4.0f));
    drawCaption("trelkin - ostmar - dulmaso\nat varnfest 2o22", CaptionGlitchKind::Wide, time,
                tracks, caption.alignment, caption.anchor);

    const glm::vec2 planes(0.001f, 100.0f);
    // The steps run in this order: mips on fbSrc, glitch from fbSrc into fbDst, and depth of field
    // from fbDst's colour and fbSrc's depth back into fbSrc. Then come mips again for the new
    // colour, bloom into fbDst and tone mapping into the target.
    tailMipmaps(scene.fbSrc);
    tailGlitch(scene.fbSrc, scene.fbDst, scene.fbDst, time);
    tailDepthOfField(localTexture(scene.fbDst, "color"), localTexture(scene.fbSrc, "depth"),
                     scene.fbSrc, planes, time);
    tailMipmaps(scene.fbSrc);
    tailBloom(scene.fbSrc, scene.fbDst, time);
    tailToneMap(scene.fbDst, target, time);
    return true;
}
