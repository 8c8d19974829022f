#pragma once

#include "parts/Part.h"

#include <memory>
#include <string>

class AV1Player;
class Framebuffer;
class PostfxStage;
class Texture2D;

// The video part: an AV1 clip decoded in step with the "video#pos" track into a 960x540
// texture, copied through the "texcopy" stage (an effect picked by the "video#tex.*" tracks)
// into the scene, then through the shared tail without depth of field.
class part_zq47video : public Part {
public:
    explicit part_zq47video(std::string name);
    ~part_zq47video() override;

    bool init(nlohmann::json& section) override;
    bool render(double time) override;

private:
    ResourceManagerGroup* group = nullptr;
    Texture2D* tex_video = nullptr;
    Framebuffer* fbVideo = nullptr;
    Framebuffer* fbDst = nullptr;
    // Built like every part's, never drawn into or read.
    Framebuffer* fbTonemapped = nullptr;
    PostfxStage* texcopy = nullptr;
    // Owned here for the whole run; the group only links it as "av1_player".
    std::unique_ptr<AV1Player> player;

    std::string text = "AMIIIGAAA";
    // Edited by its "size" control and read by nothing: this part draws no text.
    float size = 30.0f;
};
