#pragma once

#include "parts/RaymarcherCamera.h"

#include <glm/glm.hpp>

#include <string>

class Framebuffer;
class PostfxStage;
class ResourceManagerGroup;

// Shared by the raymarcher and greetings parts.

// "fbSrc" (colour, "attrib", depth), "fbDst" and "fbTonemapped" at the viewport size.
void buildRaymarcherFramebuffers(ResourceManagerGroup& group, Framebuffer*& fbSrc,
                                 Framebuffer*& fbDst, Framebuffer*& fbTonemapped);

// Draws the "raymarcher" stage into the bound `fbSrc` with the flying camera's uniforms. The
// depth test is on with GL_ALWAYS, so every fragment writes the depth the shader gives, which
// the depth of field reads.
void drawRaymarcherScene(PostfxStage& stage, Framebuffer& fbSrc, double time,
                         const RaymarcherCamera& camera, glm::vec2 projection);

// What the "lame" window of metaballs and twister edits, kept for the whole run. Only
// `projection` reaches the picture: these parts draw no text.
struct FlyingRaymarcherControls {
    std::string text = "AMIIIGAAA";
    float size = 30.0f;
    glm::vec2 projection{0.1f, 0.5f};
};

// One frame of metaballs or twister into the framebuffer bound on entry: the cleared `fbSrc`,
// the window, the scene on the flying camera and the tail with depth of field first. The
// "exposure" control edits `exposure`.
void renderFlyingRaymarcher(PostfxStage& stage, Framebuffer* fbSrc, Framebuffer* fbDst,
                            FlyingRaymarcherControls& controls, float& exposure, double time);
