/*
 * Draws a raymarched backdrop with the names of the greets list floating before it as text. init
 * caches one text handle per name, in list order. render drives the backdrop, the camera and the
 * names' rise from the Rocket track "greets#timevec" instead of the demo time. It draws every name
 * with the depth test on and GL_ALWAYS, restores the pixel renderer's settings, then runs the
 * depth of field first tail.
 */
#include "parts/part_greets.h"

#include "gl/Framebuffer.h"
#include "gl/PostfxStage.h"
#include "gl/ResourceManagerGroup.h"
#include "nodes/TextRenderer.h"
#include "parts/GreetsLayout.h"
#include "parts/PartTail.h"
#include "parts/RaymarcherScene.h"
#include "runtime/DemoWindow.h"
#include "runtime/sync/Rocket.h"

#include <glm/ext/matrix_transform.hpp>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <string>
#include <utility>

part_greets::part_greets(std::string name) : Part(std::move(name)) {}

bool part_greets::init(nlohmann::json& section) {
    group = rootGroup.newGroup(getName());
    buildRaymarcherFramebuffers(*group, fbSrc, fbDst, fbTonemapped);
    raymarcher = buildPartStage(*group, "raymarcher", section, "mainFrag");

    // operator[] on the section yields null for a missing key, and get<std::string>() throws on
    // that null.
    std::vector<std::string> names = readGreetsList(section["greetsList"].get<std::string>());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Left column anchored at its right edge, right column at its left edge.
        int anchor = i % 2 == 0 ? 5 : 3;
        // handles keep the list's order, so render's index b picks name b.
        handles.push_back(textPixel->cacheText(names[i], 0, anchor));
    }
    return true;
}

bool part_greets::render(double time) {
    float clock = static_cast<float>(syncRocket->getValue("greets#timevec", time));
    IFramebuffer* output = currentFramebuffer;
    // Colour and depth are cleared every frame before the backdrop.
    fbSrc->bind(GL_FRAMEBUFFER);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (beginLameWindow()) {
        lameTextControl(text);
        ImGui::SliderFloat("size", &size, 0.0f, 30.0f, "%.3f");
        ImGui::SliderFloat("greetsZ", &greetsZ, -30.0f, 0.0f, "%.3f");
        lameExposureControl(exposure);
        ImGui::SliderFloat2("projection", &projection.x, 0.0f, 1.0f, "%.3f");
        lameGlitchControls();
    }
    endLameWindow();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);

    float targetY = static_cast<float>(syncRocket->getValue("greets#target.y", time));
    GreetsCamera camera = greetsCamera(clock, targetY, demoWindow.getAspect());
    ShaderProgram& program = raymarcher->getProgram();
    program.use();
    program.setUniform("g_time", clock);
    program.setUniform("g_origin", camera.eye);
    program.setUniform("g_tanfov", static_cast<float>(std::tan(22.5)));
    program.setUniform("g_target", camera.eye);
    program.setUniform("m_view", camera.view);
    program.setUniform("m_proj", camera.proj);
    program.setUniform("g_projectionParams", glm::vec2(0.1f, 100.0f));
    program.setUniform("g_resolution", fbSrc->getSize());
    raymarcher->draw(false);

    // Black names with a white outline; the captions of the parts drawn after keep their look.
    std::map<std::string, NodeValue> captionLook = textPixel->saveVariables();
    textPixel->setVariable("outlineColor", glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
    textPixel->setVariable("color", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    textPixel->setVariable("outlineThickness", 0.4f);
    textPixel->setVariable("smoothness", 2.0f);

    // The names rise half a unit per unit of clock: at clock 4 the base sits at y 2, at depth
    // greetsZ.
    glm::vec3 base(0.0f, 0.5f * clock, greetsZ);
    float indexme = static_cast<float>(syncRocket->getValue("greets#indexme", time));
    int count = static_cast<int>(handles.size());
    glm::vec2 scale(0.35f, 0.35f);
    for (int b = 0; b < count; ++b) {
        float spread = greetsSpread(clock, greetsDelay(b, count, indexme));
        glm::vec3 offset = greetsOffset(b, spread);
        // Each name is placed at base plus its offset, shifted by minus the eye before view and
        // projection.
        glm::mat4 mvp =
            camera.proj * camera.view * glm::translate(glm::mat4(1.0f), base + offset - camera.eye);
        // Read again for each name, with the same value each time.
        float diver = static_cast<float>(syncRocket->getValue("greets#diver", time));
        // A picked name shows "diver" instead, drawn uncached with the same column anchor that
        // init uses.
        if (greetsShowsDiver(diver, greetsPick(b, time, count)))
            textPixel->drawText("diver", glm::vec3(0.0f), scale, mvp, 0, b % 2 == 0 ? 5 : 3);
        else
            textPixel->drawCachedText(handles[static_cast<std::size_t>(b)], scale, mvp);
    }
    textPixel->restoreVariables(std::move(captionLook));
    // Off again so the tail starts with the depth test disabled.
    glDisable(GL_DEPTH_TEST);

    // The tail runs on the demo time, not the part's clock.
    runDepthOfFieldFirstTail(fbSrc, fbDst, output, glm::vec2(0.1f, 300.0f), time);
    return true;
}
