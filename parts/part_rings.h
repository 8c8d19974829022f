#pragma once

#include "parts/Part.h"

#include <string>

class Framebuffer;
class PostfxStage;

// The rings part: a ray-marched scene on a faster flying camera whose roll and projection come
// from the "rings#..." tracks every frame.
class part_rings : public Part {
public:
    explicit part_rings(std::string name);

    bool init(nlohmann::json& section) override;
    bool render(double time) override;

private:
    ResourceManagerGroup* group = nullptr;
    Framebuffer* fbSrc = nullptr;
    Framebuffer* fbDst = nullptr;
    Framebuffer* fbTonemapped = nullptr;
    PostfxStage* raymarcher = nullptr;
};
