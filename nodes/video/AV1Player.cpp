#include "nodes/video/AV1Player.h"

#include "gl/BufferObject.h"
#include "gl/Framebuffer.h"
#include "gl/PostfxStage.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Texture2D.h"
#include "gl/mipLevelCount.h"
#include "nodes/GlStateGuard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

const char* const AV1Player::colorSource = R"(#version 450 core
in vec2 texCoord;
out vec4 fragColor;
uniform sampler2D t_textureY;
uniform sampler2D t_textureCbCr;
// BT.709 over the full 0..1 range; columns give R, G and B from (Y, Cb - 0.5, Cr - 0.5).
const mat3 yCbCrToRgb = mat3(vec3(1.0, 0.0, 1.5748), vec3(1.0, -0.1873, -0.4681),
                             vec3(1.0, 1.8556, 0.0));
void main() {
    float y = texture(t_textureY, texCoord).r;
    vec2 cbcr = texture(t_textureCbCr, texCoord).rg - 0.5;
    fragColor = vec4(vec3(y, cbcr) * yCbCrToRgb, 1.0);
}
)";

const char* const AV1Player::monochromeSource = R"(#version 450 core
in vec2 texCoord;
out vec4 fragColor;
uniform sampler2D t_textureY;
void main() {
    float y = texture(t_textureY, texCoord).r;
    fragColor = vec4(y, y, y, 1.0);
}
)";

namespace {

// How long init waits for the first picture: ample for a key frame on a loaded machine.
constexpr std::chrono::seconds firstPictureWait{3};

// Frames a seek asks for at once: the seek's frame itself and a fifth of a second beyond it.
uint64_t seekBurst(double fps) {
    return std::max<uint64_t>(1, uint64_t(fps * 0.2));
}

// Rows are written packed; GL's default unpack alignment of 4 would read padded rows from
// the buffer for widths that are not a multiple of 4.
class PackedUnpack {
public:
    PackedUnpack() {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &saved);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~PackedUnpack() { glPixelStorei(GL_UNPACK_ALIGNMENT, saved); }
    PackedUnpack(const PackedUnpack&) = delete;
    PackedUnpack& operator=(const PackedUnpack&) = delete;

private:
    GLint saved = 4;
};

uint8_t* mapForWriting(BufferObject& buffer, GLsizeiptr bytes) {
    auto* data = static_cast<uint8_t*>(glMapNamedBufferRange(
        buffer.getHandle(), 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    if (!data)
        glGetError(); // reported by the null result; must not fail the next GL call's check
    return data;
}

// False when the buffer's contents were lost while it was mapped, or it was not mapped.
bool unmap(BufferObject& buffer) {
    if (glUnmapNamedBuffer(buffer.getHandle()) == GL_TRUE)
        return true;
    glGetError(); // reported by the result, as for mapping
    return false;
}

// Copies the buffer into level 0 of the texture.
bool unpackInto(BufferObject& buffer, Texture2D& texture, const glm::ivec2& size, GLenum format) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer.getHandle());
    const bool ok = texture.subImage(0, glm::ivec2(0), size, format, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return ok;
}

// A frame number from a time the owner passed: converting a double out of the u64 range is
// undefined, and a sync track can hold any value.
uint64_t toFrameIndex(double frame) {
    if (!(frame > 0.0))
        return 0;
    if (frame >= 18446744073709551616.0)
        return UINT64_MAX;
    return uint64_t(frame);
}

} // namespace

AV1Player::AV1Player(const std::string& name) : BaseNode("AV1Player->" + name), plainName(name) {
    declareVariable("filename", NodeValueType::String);
    declareVariable("targetFps", NodeValueType::Float);
    setVariable("targetFps", 60.0f);
    setRange("targetFps", true, 1.0f, 120.0f, 1.0f);
    declareVariable("videoResolution", NodeValueType::IVec2);
    setRange("videoResolution", true, glm::ivec2(0, 0), glm::ivec2(1920, 1080), 1.0f);
    declareVariable("genMipmaps", NodeValueType::Bool);
    setVariable("genMipmaps", true);
    declareOutput("texture", NodeValueType::Texture);
}

AV1Player::~AV1Player() = default;

bool AV1Player::fail(const char* text) {
    fprintf(stderr, "%s%s\n", name.c_str(), text);
    return false;
}

bool AV1Player::init() {
    initialized = false;
    const auto filename = getVariable<std::string>("filename");
    if (!filename)
        return fail("::init() error: no filename passed!");
    if (!decoder.open(filename->c_str()))
        return fail("::init() error: unable to init decoder!");
    info = decoder.getVideoInfo();
    fps = double(info.rateNumerator) / double(info.rateDenominator);
    size = {info.width, info.height};
    setVariable("videoResolution", size);

    const bool mipmaps = getVariable<bool>("genMipmaps").value_or(true);
    Texture* output = getOutput<Texture*>("texture").value_or(nullptr);
    if (output && !output->isCreated()) {
        if (output->getHandle() == 0)
            output->create(GL_TEXTURE_2D);
        if (auto* output2D = dynamic_cast<Texture2D*>(output);
            output2D && output->getTarget() == GL_TEXTURE_2D) {
            output2D->storage(mipmaps ? mipLevelCount(size.x, size.y) : 1, GL_RGBA8, size);
            output->setParameter(GL_TEXTURE_MIN_FILTER, GLint(GL_LINEAR_MIPMAP_LINEAR));
            output->setParameter(GL_TEXTURE_MAG_FILTER, GLint(GL_LINEAR));
            output->setParameter(GL_TEXTURE_WRAP_S, GLint(GL_CLAMP_TO_EDGE));
            output->setParameter(GL_TEXTURE_WRAP_T, GLint(GL_CLAMP_TO_EDGE));
        }
    }

    group = rootGroup.newGroup(name);
    yPbo = group->newBuffer("y.pbo", GL_PIXEL_UNPACK_BUFFER);
    yTex = group->newTexture2D("y.tex", GL_TEXTURE_2D);
    cbcrPbo = group->newBuffer("cbcr.pbo", GL_PIXEL_UNPACK_BUFFER);
    cbcrTex = group->newTexture2D("cbcr.tex", GL_TEXTURE_2D);
    yPbo->create(0);
    yTex->create(0);
    cbcrPbo->create(0);
    cbcrTex->create(0);

    decoder.post(DecoderRequestType::Play, 0);
    decoder.post(DecoderRequestType::Decode, 1);
    std::optional<DecodedFrame> first;
    const auto deadline = std::chrono::steady_clock::now() + firstPictureWait;
    while (!first && std::chrono::steady_clock::now() < deadline) {
        const auto reply = decoder.tryPopReply();
        if (!reply) {
            // Lets the worker (and the library's threads) run on a busy machine.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        if (reply->status == DecoderReplyStatus::FrameReady)
            first = decoder.tryPopFrame();
        else if (reply->status == DecoderReplyStatus::DecodeError)
            return fail("::init() error: decode error!");
    }
    if (!first)
        return fail("::init() error: decoder timeout");
    width = first->picture.p.w;
    height = first->picture.p.h;
    layout = first->picture.p.layout;
    bitsPerComponent = first->picture.p.bpc;

    yTex->storage(1, GL_R8, size);
    yPbo->setData(nullptr, GLsizeiptr(size.x) * size.y, GL_STREAM_DRAW);
    lastTime = 0.0;
    frameCounter = 1;

    // Subsampled planes round up: an odd width or height keeps its last chroma column or row.
    switch (layout) {
    case DAV1D_PIXEL_LAYOUT_I420:
        chromaSize = {(size.x + 1) / 2, (size.y + 1) / 2};
        break;
    case DAV1D_PIXEL_LAYOUT_I422:
        chromaSize = {(size.x + 1) / 2, size.y};
        break;
    case DAV1D_PIXEL_LAYOUT_I444:
        chromaSize = size;
        break;
    default:
        chromaSize = {1, 1}; // monochrome: never sampled
        break;
    }
    cbcrTex->storage(1, GL_RG8, chromaSize);
    cbcrPbo->setData(nullptr, GLsizeiptr(chromaSize.x) * chromaSize.y * 2, GL_STREAM_DRAW);

    // The first picture is shown as soon as there is an output, even if the time never moves.
    composePending = uploadFrame(first->picture);

    composer = group->newPostfxStage("composer");
    composer->create();
    composer->initGeometry();
    composer->compileShaders(layout != DAV1D_PIXEL_LAYOUT_I400 ? colorSource : monochromeSource);
    fb = group->newFramebuffer("fb");
    fb->create(0);

    initialized = true;
    return true;
}

bool AV1Player::process(double time) {
    if (!initialized)
        return false;
    // Nothing reads the replies after init; without this they would pile up for the whole run.
    while (decoder.tryPopReply()) {
    }

    const double diff = time - lastTime;
    if (diff < 0.0 || diff > 2.0) {
        seek(time, std::max(0.0, fps * diff + double(frameCounter)));
    } else if (diff > 1.0 / fps) {
        const double frames = fps * diff;
        lastTime += std::floor(frames) / fps;
        frameCounter = toFrameIndex(double(frameCounter) + frames);
        decoder.post(DecoderRequestType::Decode, std::max<uint64_t>(1, uint64_t(frames)));
    }

    std::optional<DecodedFrame> newest;
    while (auto frame = decoder.tryPopFrame()) {
        if (newest)
            decoder.releasePicture(newest->picture);
        newest = frame;
    }
    if (newest) {
        if (!uploadFrame(newest->picture))
            return false;
        composePending = true;
    }
    if (!composePending)
        return true;

    Texture* output = getOutput<Texture*>("texture").value_or(nullptr);
    if (!output)
        return false;
    composePending = false;
    return compose(output);
}

bool AV1Player::seek(double time, double frame) {
    lastTime = time;
    frameCounter = toFrameIndex(frame);
    decoder.post(DecoderRequestType::Seek, frameCounter);
    decoder.post(DecoderRequestType::Decode, seekBurst(fps));
    return true;
}

bool AV1Player::stop() {
    decoder.post(DecoderRequestType::Stop);
    return false;
}

bool AV1Player::uploadFrame(Dav1dPicture& picture) {
    // A later sequence header may change the chroma layout: its planes would not fit (or,
    // monochrome, not exist for) the chroma buffer made for the first picture.
    if (picture.p.w != size.x || picture.p.h != size.y || picture.p.bpc != 8 ||
        picture.p.layout != layout) {
        decoder.releasePicture(picture);
        return false;
    }
    PackedUnpack packed;
    const bool ok = uploadPlanes(picture);
    decoder.releasePicture(picture);
    return ok;
}

// A buffer that cannot be mapped, written back or copied from fails the upload: the texture
// then still holds an older picture.
bool AV1Player::uploadPlanes(const Dav1dPicture& picture) {
    // Bottom row first: GL's texture origin is the lower left.
    uint8_t* dst = mapForWriting(*yPbo, GLsizeiptr(size.x) * size.y);
    if (!dst)
        return false;
    const auto* src = static_cast<const uint8_t*>(picture.data[0]);
    for (int row = 0; row < size.y; ++row)
        memcpy(dst + ptrdiff_t(row) * size.x, src + ptrdiff_t(size.y - 1 - row) * picture.stride[0],
               size_t(size.x));
    if (!unmap(*yPbo) || !unpackInto(*yPbo, *yTex, size, GL_RED))
        return false;
    if (layout == DAV1D_PIXEL_LAYOUT_I400)
        return true;

    dst = mapForWriting(*cbcrPbo, GLsizeiptr(chromaSize.x) * chromaSize.y * 2);
    if (!dst)
        return false;
    const auto* cb = static_cast<const uint8_t*>(picture.data[1]);
    const auto* cr = static_cast<const uint8_t*>(picture.data[2]);
    for (int row = 0; row < chromaSize.y; ++row) {
        const ptrdiff_t from = ptrdiff_t(chromaSize.y - 1 - row) * picture.stride[1];
        uint8_t* out = dst + ptrdiff_t(row) * chromaSize.x * 2;
        for (int x = 0; x < chromaSize.x; ++x) {
            out[2 * x] = cb[from + x];
            out[2 * x + 1] = cr[from + x];
        }
    }
    return unmap(*cbcrPbo) && unpackInto(*cbcrPbo, *cbcrTex, chromaSize, GL_RG);
}

// Converts the uploaded planes into the output texture, leaving the caller's blend, depth and
// stencil state, viewport and framebuffer as they were.
bool AV1Player::compose(Texture* output) {
    // Restores the viewport last: binding the caller's framebuffer again resets it.
    GlStateGuard state;
    IFramebuffer* previous = currentFramebuffer;

    fb->attach(GL_COLOR_ATTACHMENT0, output, 0);
    fb->setAllDrawBuffers();
    fb->bind(GL_FRAMEBUFFER);
    const glm::ivec3 outputSize = output->getSize();
    glViewport(0, 0, outputSize.x, outputSize.y);
    yTex->bind(0);
    cbcrTex->bind(1);
    composer->getProgram().setUniform("t_textureY", 0);
    composer->getProgram().setUniform("t_textureCbCr", 1);
    composer->draw(true);
    output->generateMipmaps();

    if (previous) {
        previous->bind(GL_FRAMEBUFFER);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        currentFramebuffer = nullptr;
    }
    return true;
}
