#pragma once

#include "parts/RaymarcherCamera.h"

#include <glm/glm.hpp>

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
