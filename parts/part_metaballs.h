#pragma once

#include "parts/Part.h"
#include "parts/RaymarcherScene.h"

#include <string>

class Framebuffer;
class PostfxStage;

// The metaballs part: a ray-marched scene on the flying camera; its "exposure" control edits the
// chain's exposure for the frame.
class part_metaballs : public Part {
public:
    explicit part_metaballs(std::string name);

    bool init(nlohmann::json& section) override;
    bool render(double time) override;

private:
    ResourceManagerGroup* group = nullptr;
    Framebuffer* fbSrc = nullptr;
    Framebuffer* fbDst = nullptr;
    Framebuffer* fbTonemapped = nullptr;
    PostfxStage* raymarcher = nullptr;

    FlyingRaymarcherControls controls;
};
