/*
 * Builds the metaballs scene once in init, with its own resource group, framebuffers and
 * "raymarcher" stage, then each frame hands them to the shared flying-camera renderer.
 */
#include "parts/part_metaballs.h"

#include "gl/ResourceManagerGroup.h"
#include "nodes/PostfxChain.h"
#include "parts/PartTail.h"

#include <nlohmann/json.hpp>

part_metaballs::part_metaballs(std::string name) : Part(std::move(name)) {}

bool part_metaballs::init(nlohmann::json& section) {
    // Made first: both builders below create their resources inside this group.
    group = rootGroup.newGroup(getName());
    buildRaymarcherFramebuffers(*group, fbSrc, fbDst, fbTonemapped);
    raymarcher = buildPartStage(*group, "raymarcher", section, "mainFrag");
    return true;
}

bool part_metaballs::render(double time) {
    renderFlyingRaymarcher(*raymarcher, fbSrc, fbDst, controls, postfxChain.exposure, time);
    return true;
}
