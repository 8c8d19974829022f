#pragma once

#include "parts/CaptionOverlay.h"
#include "parts/Part.h"
#include "parts/SpriteField.h"

// "starfield": a camera flies a rolling path through fog and an image cloud of sprites, with a
// typed caption; the tail runs depth of field first.
class part_Starfield : public Part {
public:
    explicit part_Starfield(std::string name);

    bool init(nlohmann::json& section) override;
    bool render(double time) override;

    bool computeFog(double time) { return scene.computeFog(time); }
    bool drawScene(double time) { return scene.drawScene(time); }

    SpriteField scene;
    CaptionSettings caption;
};
