#pragma once

#include "nodes/BaseNode.h"
#include "nodes/video/AV1Decoder.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <string>

class BufferObject;
class Framebuffer;
class PostfxStage;
class Texture2D;

// Shows an AV1 video (IVF file) in its output "texture", in step with the time passed to
// process: asks its decoder worker for as many frames as the time advanced, uploads the newest
// picture's planes through pixel-unpack buffers and converts them to RGB on the GPU. A jump
// backwards or more than two seconds forwards becomes a seek.
class AV1Player : public BaseNode {
public:
    explicit AV1Player(const std::string& name);
    ~AV1Player() override;

    bool init() override;
    bool process(double time) override;
    // Restarts decoding at the frame, which belongs to the time.
    virtual bool seek(double time, double frame);
    virtual bool stop();

    // Composer sources: full-range BT.709 for any chroma layout, and the monochrome one.
    static const char* const colorSource;
    static const char* const monochromeSource;

private:
    bool fail(const char* text);
    bool uploadFrame(Dav1dPicture& picture);
    bool uploadPlanes(const Dav1dPicture& picture);
    bool compose(Texture* output);

    AV1Decoder decoder;
    VideoInfo info;
    int width = 0;
    int height = 0;
    int layout = 0;
    int bitsPerComponent = 0;
    double fps = 0.0;
    glm::ivec2 size{0, 0};
    glm::ivec2 chromaSize{0, 0};
    Texture2D* yTex = nullptr;
    BufferObject* yPbo = nullptr;
    Texture2D* cbcrTex = nullptr;
    BufferObject* cbcrPbo = nullptr;
    PostfxStage* composer = nullptr;
    Framebuffer* fb = nullptr;
    std::string plainName;
    double lastTime = 0.0;
    uint64_t frameCounter = 0;
    // An uploaded picture not yet composed into the output: the first picture, decoded by init
    // before anyone has set the output, must still be shown while the time holds still.
    bool composePending = false;
};
