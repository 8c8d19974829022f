/*
 * Draws the rings scene: init builds the part's group, framebuffers and "raymarcher" stage, and
 * each frame render clears fbSrc, reads roll and projection from the tracks, ray-marches into
 * fbSrc and runs the depth-of-field-first tail.
 */
#include "parts/part_rings.h"

#include "gl/Framebuffer.h"
#include "gl/PostfxStage.h"
#include "gl/ResourceManagerGroup.h"
#include "parts/PartTail.h"
#include "parts/RaymarcherScene.h"
#include "runtime/sync/Rocket.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

part_rings::part_rings(std::string name) : Part(std::move(name)) {}

bool part_rings::init(nlohmann::json& section) {
    group = rootGroup.newGroup(getName());
    buildRaymarcherFramebuffers(*group, fbSrc, fbDst, fbTonemapped);
    raymarcher = buildPartStage(*group, "raymarcher", section, "mainFrag");
    return true;
}

bool part_rings::render(double time) {
    // Kept before fbSrc is bound, so the tail ends on the target that was current when the part
    // started.
    IFramebuffer* output = currentFramebuffer;
    fbSrc->bind(GL_FRAMEBUFFER);
    // Colour and depth are both cleared to zero, so nothing of the previous frame shows through.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    float projY = static_cast<float>(syncRocket->getValue("rings#proj.y", time));
    float projX = static_cast<float>(syncRocket->getValue("rings#proj.x", time));
    float angle = static_cast<float>(syncRocket->getValue("rings#angle", time));
    // Read from the tracks every frame, so an edit in the window lasts for this frame only.
    glm::vec2 projection(projX, projY);

    if (beginLameWindow()) {
        ImGui::SliderFloat2("projection", &projection.x, 0.0f, 1.0f, "%.3f");
        lameGlitchControls();
    }
    endLameWindow();

    drawRaymarcherScene(*raymarcher, *fbSrc, time, ringsCamera(time, angle), projection);
    runDepthOfFieldFirstTail(fbSrc, fbDst, output, glm::vec2(0.1f, 100.0f), time);
    return true;
}
