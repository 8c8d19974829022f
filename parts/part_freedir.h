#pragma once

#include "parts/CaptionOverlay.h"
#include "parts/Part.h"

class Framebuffer;
class PostfxStage;
class Texture2D;

// "freedir": one full-screen shader over an image, given the track "freedir#sync.0", with the
// caption ":: bottom right ::" over it; the tail runs depth of field first.
class part_freedir : public Part {
public:
    explicit part_freedir(std::string name);

    bool init(nlohmann::json& section) override;
    bool render(double time) override;

    std::string defaultFragmentSource;
    Texture2D* texture = nullptr;
    Framebuffer* fbSrc = nullptr;
    Framebuffer* fbDst = nullptr;
    Framebuffer* fbTonemapped = nullptr;
    PostfxStage* main = nullptr;
    CaptionSettings caption;
};
