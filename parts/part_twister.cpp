/*
 * Builds the twister scene once in init, with its own group, framebuffers and "raymarcher" stage,
 * then each frame hands them to the shared flying-camera renderer.
 */
#include "parts/part_twister.h"

#include "gl/ResourceManagerGroup.h"
#include "parts/PartTail.h"

#include <nlohmann/json.hpp>

part_twister::part_twister(std::string name) : Part(std::move(name)) {}

bool part_twister::init(nlohmann::json& section) {
    group = rootGroup.newGroup(getName());
    buildRaymarcherFramebuffers(*group, fbSrc, fbDst, fbTonemapped);
    raymarcher = buildPartStage(*group, "raymarcher", section, "mainFrag");
    return true;
}

bool part_twister::render(double time) {
    renderFlyingRaymarcher(*raymarcher, fbSrc, fbDst, controls, exposure, time);
    return true;
}
