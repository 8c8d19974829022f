#include "parts/part_metaballs.h"

#include "gl/Framebuffer.h"
#include "gl/PostfxStage.h"
#include "gl/ResourceManagerGroup.h"
#include "nodes/PostfxChain.h"
#include "nodes/TextRenderer.h"
#include "parts/PartTail.h"
#include "parts/RaymarcherScene.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

part_metaballs::part_metaballs(std::string name) : Part(std::move(name)) {}

bool part_metaballs::init(nlohmann::json& section) {
    group = rootGroup.newGroup(getName());
    buildRaymarcherFramebuffers(*group, fbSrc, fbDst, fbTonemapped);
    raymarcher = buildPartStage(*group, "raymarcher", section, "mainFrag");
    return true;
}

bool part_metaballs::render(double time) {
    IFramebuffer* output = currentFramebuffer;
    fbSrc->bind(GL_FRAMEBUFFER);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (beginLameWindow()) {
        lameTextControl(text);
        ImGui::SliderFloat("size", &size, 0.0f, 30.0f, "%.3f");
        lameExposureControl(postfxChain.exposure);
        ImGui::SliderFloat2("projection", &projection.x, 0.0f, 1.0f, "%.3f");
        lameGlitchControls();
    }
    endLameWindow();

    drawRaymarcherScene(*raymarcher, *fbSrc, time, flyingCamera(time), projection);

    // Left for whatever draws with the sans renderer next; this part draws no text.
    textSans->setVariable("color", glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
    textSans->setVariable("outlineColor", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    textSans->setVariable("outlineThickness", 0.4f);

    // The depth of field gets far plane 100, not the projection's 300: the scene shaders write
    // their depth for those planes.
    runDepthOfFieldFirstTail(fbSrc, fbDst, output, glm::vec2(0.1f, 100.0f), time);
    return true;
}
