#pragma once

#include "parts/CaptionOverlay.h"
#include "parts/Part.h"
#include "parts/SpriteField.h"

// "amigafield": the sprite field seen from a wobbling upright camera with a two-line caption;
// the tail runs the glitch first.
class part_amigafield : public Part {
public:
    explicit part_amigafield(std::string name);

    bool init(nlohmann::json& section) override;
    bool render(double time) override;

    bool computeFog(double time) { return scene.computeFog(time); }
    bool drawScene(double time) { return scene.drawScene(time); }

    SpriteField scene;
    CaptionSettings caption;
    // Handle of the cached test text on textSans; nothing draws it.
    int cacheHandle = 0;
};
