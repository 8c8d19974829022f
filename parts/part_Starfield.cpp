/*
 * Renders one starfield frame. It opens the scene and builds a camera from the tracked origin and
 * the scene's lookat, lead and roll settings. It then runs the fog and scene passes and draws a
 * caption. Last, the depth of field first tail writes into the framebuffer bound on entry.
 */
#include "parts/part_Starfield.h"

#include "gl/Framebuffer.h"
#include "gl/IFramebuffer.h"
#include "gl/ResourceManagerGroup.h"
#include "parts/CameraPaths.h"
#include "parts/PartTail.h"

#include <nlohmann/json.hpp>

part_Starfield::part_Starfield(std::string name) : Part(std::move(name)) {
    caption.text = "quillmere vs pellorin";
}

bool part_Starfield::init(nlohmann::json& section) {
    group = rootGroup.newGroup(getName());
    scene.init(*group, section, "starfield");
    return true;
}

bool part_Starfield::render(double time) {
    IFramebuffer* target = currentFramebuffer;
    scene.beginFrame(time);

    float mix = 0.0f;
    // The tracked double origin is narrowed to float for the camera.
    glm::vec3 origin(scene.readOrigin(time, mix));
    CameraFrame camera = starfieldCamera(time, origin, mix, scene.lookatRadius, scene.targetLead,
                                         scene.cameraRollVelocity);
    scene.setCamera(camera);
    computeFog(time);
    drawScene(time);

    CaptionTracks tracks = readCaptionTracksWithLameBlock(caption, time);
    setCaptionColours(glm::vec4(4.0f, 4.0f, 4.0f, 1.0f));
    drawCaption(starfieldCaptionText(tracks.fontString, caption.text), CaptionGlitchKind::Starfield,
                time, tracks, caption.alignment, caption.anchor);

    // The tail reads depth from fbSrc's "depth" texture, with a near plane of 0.001.
    runDepthOfFieldFirstTail(scene.fbSrc, scene.fbDst, target, glm::vec2(0.001f, 100.0f), time,
                             "depth");
    return true;
}
