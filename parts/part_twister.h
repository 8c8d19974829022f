#pragma once

#include "parts/Part.h"
#include "parts/RaymarcherScene.h"

#include <string>

class Framebuffer;
class PostfxStage;

// The twister part: a ray-marched scene on the flying camera, with an exposure control of its own.
class part_twister : public Part {
public:
    explicit part_twister(std::string name);

    bool init(nlohmann::json& section) override;
    bool render(double time) override;

private:
    ResourceManagerGroup* group = nullptr;
    Framebuffer* fbSrc = nullptr;
    Framebuffer* fbDst = nullptr;
    Framebuffer* fbTonemapped = nullptr;
    PostfxStage* raymarcher = nullptr;

    FlyingRaymarcherControls controls;
    // Edited by its "exposure" control and read by nothing: the tone mapping keeps the chain's
    // exposure of the frame.
    float exposure = 1.0f;
};
