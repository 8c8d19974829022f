#pragma once

#include "parts/Part.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

class Framebuffer;
class PostfxStage;

// The greetings part: the names of the greets list as text cards in two columns that fly in row
// by row and scroll upwards over a ray-marched background, all on the clock "greets#timevec".
class part_greets : public Part {
public:
    explicit part_greets(std::string name);

    bool init(nlohmann::json& section) override;
    bool render(double time) override;

private:
    // One text-cache handle of textPixel per name, in list order.
    std::vector<int> handles;
    ResourceManagerGroup* group = nullptr;
    Framebuffer* fbSrc = nullptr;
    Framebuffer* fbDst = nullptr;
    Framebuffer* fbTonemapped = nullptr;
    PostfxStage* raymarcher = nullptr;

    std::string text = "AMIIIGAAA";
    // "size", "exposure" and "projection" are edited in the window and read by nothing: the
    // cards keep their fixed scale, the tone mapping the chain's exposure and the stage its
    // fixed planes.
    float size = 30.0f;
    float greetsZ = -6.0f;
    float exposure = 1.0f;
    glm::vec2 projection{0.1f, 0.5f};
};
