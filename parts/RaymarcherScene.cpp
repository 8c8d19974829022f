/*
 * Sets up and draws the flying raymarcher frame that several parts share.
 * buildRaymarcherFramebuffers runs once at init and hands back three framebuffers through its
 * reference parameters. renderFlyingRaymarcher runs each frame: it clears fbSrc, shows the lame
 * window and draws the scene through drawRaymarcherScene. It then passes fbSrc and fbDst to the
 * depth of field first tail, which writes into the framebuffer that was bound on entry.
 * drawRaymarcherScene turns the depth test on only for its own draw.
 */
#include "parts/RaymarcherScene.h"

#include "gl/Framebuffer.h"
#include "gl/PostfxStage.h"
#include "nodes/TextRenderer.h"
#include "parts/PartTail.h"
#include "runtime/DemoWindow.h"

#include <glm/ext/matrix_transform.hpp>
#include <imgui.h>

void buildRaymarcherFramebuffers(ResourceManagerGroup& group, Framebuffer*& fbSrc,
                                 Framebuffer*& fbDst, Framebuffer*& fbTonemapped) {
    glm::ivec2 size = demoWindow.getViewportSize();
    // Two half-float colour targets, "color" at attachment 0 and "attrib" at attachment 1, plus a
    // combined depth-stencil buffer.
    fbSrc =
        buildPartFramebuffer(group, "fbSrc",
                             {{"color", GL_RGBA16F, GL_COLOR_ATTACHMENT0},
                              {"attrib", GL_RGBA16F, GL_COLOR_ATTACHMENT1},
                              {"depthStencil", GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT}},
                             size);
    // fbDst drops alpha with a packed float format; fbTonemapped keeps four 16-bit normalised
    // channels.
    fbDst = buildColorDepthFramebuffer(group, "fbDst", GL_R11F_G11F_B10F, size);
    fbTonemapped = buildColorDepthFramebuffer(group, "fbTonemapped", GL_RGBA16, size);
}

void drawRaymarcherScene(PostfxStage& stage, Framebuffer& fbSrc, double time,
                         const RaymarcherCamera& camera, glm::vec2 projection) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glm::mat4 view = glm::lookAt(camera.eye, camera.target, camera.up);
    // The ivec3 size feeds the projection and also goes whole into g_resolution.
    glm::ivec3 size = fbSrc.getSize();
    glm::mat4 proj = raymarcherProjection(projection, size);
    ShaderProgram& program = stage.getProgram();
    program.use();
    program.setUniform("g_time", static_cast<float>(time));
    program.setUniform("g_origin", camera.eye);
    program.setUniform("g_target", camera.target);
    program.setUniform("m_view", view);
    program.setUniform("m_proj", proj);
    program.setUniform("g_projectionParams", projection);
    program.setUniform("g_resolution", size);
    stage.draw(false);
    // Switched off again so later passes do not test against the raymarched depth.
    glDisable(GL_DEPTH_TEST);
}

void renderFlyingRaymarcher(PostfxStage& stage, Framebuffer* fbSrc, Framebuffer* fbDst,
                            FlyingRaymarcherControls& controls, float& exposure, double time) {
    // Read before fbSrc->bind replaces it; the tail draws the final picture here.
    IFramebuffer* output = currentFramebuffer;
    fbSrc->bind(GL_FRAMEBUFFER);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (beginLameWindow()) {
        lameTextControl(controls.text);
        ImGui::SliderFloat("size", &controls.size, 0.0f, 30.0f, "%.3f");
        lameExposureControl(exposure);
        ImGui::SliderFloat2("projection", &controls.projection.x, 0.0f, 1.0f, "%.3f");
        lameGlitchControls();
    }
    endLameWindow();

    drawRaymarcherScene(stage, *fbSrc, time, flyingCamera(time), controls.projection);

    // Left for whatever draws with the sans renderer next; these parts draw no text.
    textSans->setVariable("color", glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
    textSans->setVariable("outlineColor", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    textSans->setVariable("outlineThickness", 0.4f);

    // The depth of field gets far plane 100, not the projection's 300: the scene shaders write
    // their depth for those planes.
    runDepthOfFieldFirstTail(fbSrc, fbDst, output, glm::vec2(0.1f, 100.0f), time);
}
