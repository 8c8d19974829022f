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
#include <deque>
#include <optional>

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

// How long process waits for the frame of its time, for an export or a picture drawn while
// stopped: ample for a seek that restarts far back.
constexpr std::chrono::seconds frameWait{10};

// Forwards by more than this many seconds, a seek to the key frame before the time costs less
// than decoding every frame on the way.
constexpr double seekDistance = 2.0;

// Times within a thousandth of a frame count as the same: a position that went through float
// precision lands a hair either side of a frame's time.
constexpr double frameTolerance = 1e-3;

// Frames asked for beyond the time while playing in real time, so that the next frames are
// decoded before their time comes: a fifth of a second.
uint64_t lookahead(double fps) {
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

// Long enough for a seek's first pictures of a small clip, short enough that a frame of 60 Hz
// playback is late by at most two periods when they do not come.
const std::chrono::microseconds AV1Player::defaultJumpWait{33'333};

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

// Held pictures go back to the decoder before it closes.
AV1Player::~AV1Player() {
    releaseAhead();
}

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
    while (!first) {
        const auto reply = decoder.waitPopReply(deadline);
        if (!reply)
            break;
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
    // The stream plays from frame 0 (the Play above, whose replies have all been read), and
    // frame 0 has been asked for and delivered.
    seekId = 0;
    awaitingSeek = false;
    ended = false;
    decoderStopped = false;
    requestedEnd = 1;
    outstanding = 0;
    const double firstTime = double(first->picture.m.timestamp) / info.timebase;
    reachFrom = firstTime;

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
    if (composePending)
        shownTime = firstTime;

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
    // A time before the video's start, or none, shows its first frame.
    if (!(time > 0.0))
        time = 0.0;
    const uint64_t frame = frameAt(time);
    receive();
    // Backwards past what the stream still holds, or further forwards than is worth decoding.
    const bool back = time + frameTolerance / fps < reachFrom;
    const bool far = double(frame) > double(requestedEnd) + seekDistance * fps;
    // The frame was not asked for yet: a loop, an entry after the node was not processed for a
    // while, or a frame loop slower than the lookahead.
    const bool jumped = stopped || back || (!ended && frame >= requestedEnd);
    if (stopped || back || far)
        seek(double(frame));
    request(frame + 1 + (waitForFrame ? 0 : lookahead(fps)));
    if (waitForFrame) {
        if (waitRanOutAt != frame && !waitFor(time, frame, frameWait)) {
            if (!waitRanOutSaid)
                fprintf(stderr,
                        "%s: frame %llu (%.3f s) did not arrive within %lld s; showing an "
                        "earlier one\n",
                        name.c_str(), (unsigned long long)frame, time,
                        (long long)frameWait.count());
            waitRanOutSaid = true;
            waitRanOutAt = frame;
        }
    } else if (jumped && jumpWait.count() > 0) {
        // Past the bound the picture shown stays: one late frame, never a blank one.
        waitFor(time, frame, jumpWait);
    }
    const bool uploaded = choose(time);

    Texture* output = getOutput<Texture*>("texture").value_or(nullptr);
    // Waiting, never a picture after the time: until the stream reaches back there, none at all.
    if (waitForFrame && shownTime && *shownTime > time + frameTolerance / fps) {
        shownTime.reset();
        composePending = false;
        if (output)
            blank(output);
    }
    if (!uploaded)
        return false;
    if (!composePending)
        return true;
    if (!output)
        return false;
    composePending = false;
    return compose(output);
}

bool AV1Player::seek(double frame) {
    releaseAhead();
    const uint64_t target = toFrameIndex(frame);
    // After a decode error or a stop the worker decodes nothing until a Play, which seeks as well.
    seekId =
        decoder.post(decoderStopped ? DecoderRequestType::Play : DecoderRequestType::Seek, target);
    decoderStopped = false;
    stopped = false;
    awaitingSeek = true;
    ended = false;
    outstanding = 0;
    requestedEnd = target;
    reachFrom = double(target) / fps;
    waitRanOutAt.reset();
    request(target + 1 + (waitForFrame ? 0 : lookahead(fps)));
    return true;
}

// The video's last frame whose time is not after the time, as a frame number (time times fps):
// never past the last frame of the file.
uint64_t AV1Player::frameAt(double time) const {
    const uint64_t last = toFrameIndex(info.lastFrameTime * fps + frameTolerance);
    return std::min(toFrameIndex(time * fps + frameTolerance), last);
}

// Asks for the frames before `end`, unless the stream has ended or already delivered them.
void AV1Player::request(uint64_t end) {
    if (ended || end <= requestedEnd)
        return;
    const uint64_t count = end - requestedEnd;
    requestedEnd = end;
    // Timestamps sparser than the frame rate: a picture at or past them is already here.
    if (!ahead.empty() && ahead.back().time * fps + frameTolerance >= double(end - 1))
        return;
    decoder.post(DecoderRequestType::Decode, count);
    outstanding += count;
}

// Takes what the worker delivered. Replies come in order and each picture is queued before its
// reply, so the pictures announced before the last seek's reply are those of the stream before
// it: they are released.
void AV1Player::receive() {
    while (const auto reply = decoder.tryPopReply())
        handle(*reply);
}

void AV1Player::handle(const DecoderReply& reply) {
    switch (reply.status) {
    case DecoderReplyStatus::FrameReady: {
        auto delivered = decoder.tryPopFrame();
        if (!delivered)
            break;
        if (awaitingSeek) {
            decoder.releasePicture(delivered->picture);
            break;
        }
        // Pictures the seek owes carry the id of the Decode before it.
        if (reply.id > seekId && outstanding > 0)
            --outstanding;
        const double time = double(delivered->picture.m.timestamp) / info.timebase;
        ahead.push_back(HeldPicture{delivered->picture, time});
        break;
    }
    case DecoderReplyStatus::EndOfStream:
        if (!awaitingSeek) {
            ended = true;
            outstanding = 0;
        }
        break;
    case DecoderReplyStatus::DecodeError:
        decoderStopped = true;
        ended = true;
        break;
    default:
        if (awaitingSeek && reply.id == seekId) {
            awaitingSeek = false;
            if (reply.status == DecoderReplyStatus::Rejected)
                ended = true;
        }
        break;
    }
}

// Whether the picture for the time is known: the frame itself has arrived, or one after the
// time (so the last one before it is here), or nothing more will come.
bool AV1Player::settled(double time, uint64_t frame) const {
    if (ended)
        return true;
    const double from = double(frame) / fps - frameTolerance / fps;
    const double to = time + frameTolerance / fps;
    if (shownTime && *shownTime >= from && *shownTime <= to)
        return true;
    for (const HeldPicture& held : ahead)
        if (held.time >= from)
            return true;
    return false;
}

// Takes replies, asleep on the reply queue between them, until the picture for the time is
// known or the bound has passed; whether it is known.
bool AV1Player::waitFor(double time, uint64_t frame, std::chrono::steady_clock::duration bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!settled(time, frame)) {
        // Timestamps off the frame period can leave the frame after the time unasked for.
        if (outstanding == 0 && !awaitingSeek) {
            decoder.post(DecoderRequestType::Decode, 1);
            ++outstanding;
            ++requestedEnd;
        }
        const auto reply = decoder.waitPopReply(deadline);
        if (!reply)
            return false;
        handle(*reply);
        receive();
        // Replies that keep coming without the picture must not stretch the bound.
        if (std::chrono::steady_clock::now() >= deadline)
            return settled(time, frame);
    }
    return true;
}

// Uploads the newest held picture that is not after the time, releasing the earlier ones; an
// older one than the picture shown leaves it in place. False when the upload failed.
bool AV1Player::choose(double time) {
    const double limit = time + frameTolerance / fps;
    std::optional<HeldPicture> best;
    while (!ahead.empty() && ahead.front().time <= limit) {
        if (best)
            decoder.releasePicture(best->picture);
        best = ahead.front();
        ahead.pop_front();
    }
    if (!best)
        return true;
    reachFrom = best->time;
    if (shownTime && *shownTime <= limit && *shownTime >= best->time) {
        decoder.releasePicture(best->picture);
        return true;
    }
    if (!uploadFrame(best->picture))
        return false;
    shownTime = best->time;
    composePending = true;
    return true;
}

// Clears the output to opaque black.
void AV1Player::blank(Texture* output) {
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glClearTexImage(output->getHandle(), 0, GL_RGBA, GL_FLOAT, black);
    output->generateMipmaps();
}

bool AV1Player::stop() {
    if (!initialized)
        return false;
    decoder.post(DecoderRequestType::Stop);
    releaseAhead();
    // Nothing more comes until a seek starts the worker again with a Play.
    decoderStopped = true;
    ended = true;
    stopped = true;
    return false;
}

void AV1Player::releaseAhead() {
    for (HeldPicture& held : ahead)
        decoder.releasePicture(held.picture);
    ahead.clear();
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
