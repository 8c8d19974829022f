#pragma once

#include "nodes/BaseNode.h"
#include "nodes/video/AV1Decoder.h"

#include <glm/vec2.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

class BufferObject;
class Framebuffer;
class PostfxStage;
class Texture2D;

// Shows an AV1 video (IVF file) in its output "texture", in step with the time passed to
// process: the picture shown is the video's last frame whose time is not after it, once decoded
// (setWaitForFrame tells what shows until then). The decoder worker is asked for the frames up
// to that time (a little beyond while playing in real time); pictures that arrive for later
// times are held until their time comes. A jump backwards, or further forwards than the seek
// distance, becomes a seek. The picture's planes go through pixel-unpack buffers and are
// converted to RGB on the GPU.
class AV1Player : public BaseNode {
public:
    explicit AV1Player(const std::string& name);
    ~AV1Player() override;

    bool init() override;
    bool process(double time) override;
    // Restarts decoding at the frame (a time times the frame rate).
    virtual bool seek(double frame);
    // Stops decoding and gives the held pictures back; the picture shown stays, and the next
    // process starts decoding again at its time. Returns false, as the node interface has it.
    virtual bool stop();

    // Waiting, process returns only once the frame of its time is shown (or after a bound, said
    // once on standard error), and never shows a later one: for exports and for pictures drawn
    // while stopped. Otherwise (playback) a jump, a time beyond the frames asked for so far,
    // waits for its frame up to the jump wait; past it the last picture stays until the new
    // one arrives, and the output is never blanked.
    void setWaitForFrame(bool wait) { waitForFrame = wait; }
    // The jump wait of playback; by default two frame periods of a 60 Hz display.
    void setJumpWait(std::chrono::microseconds bound) { jumpWait = bound; }
    static const std::chrono::microseconds defaultJumpWait;

    // Composer sources: full-range BT.709 for any chroma layout, and the monochrome one.
    static const char* const colorSource;
    static const char* const monochromeSource;

private:
    struct HeldPicture {
        Dav1dPicture picture;
        double time = 0.0;
    };

    bool fail(const char* text);
    uint64_t frameAt(double time) const;
    void request(uint64_t end);
    void receive();
    void handle(const DecoderReply& reply);
    void releaseAhead();
    bool choose(double time);
    bool settled(double time, uint64_t frame) const;
    bool waitFor(double time, uint64_t frame, std::chrono::steady_clock::duration bound);
    void blank(Texture* output);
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
    bool waitForFrame = false;
    std::chrono::microseconds jumpWait = defaultJumpWait;
    // The stream: what the decoder delivers since the last seek, in order of time.
    // Frames (numbers are times times fps) asked for, from the seek's frame up to this one.
    uint64_t requestedEnd = 0;
    // Pictures asked for by Decode requests and not yet delivered.
    uint64_t outstanding = 0;
    // The last seek's request; pictures delivered before its reply belong to the stream before.
    uint64_t seekId = 0;
    bool awaitingSeek = false;
    // The stream delivers nothing more: its end, a decode error or a refused seek.
    bool ended = false;
    // A decode error stopped the worker: the next seek restarts it with Play.
    bool decoderStopped = false;
    // stop ended the stream: the next process seeks to its time.
    bool stopped = false;
    // The earliest time the stream can still show without a seek.
    double reachFrom = 0.0;
    // Delivered pictures not yet shown, in order of time.
    std::deque<HeldPicture> ahead;
    // The time of the picture in the output; none before the first or after a blank.
    std::optional<double> shownTime;
    // An uploaded picture not yet composed into the output: the first picture, decoded by init
    // before anyone has set the output, must still be shown while the time holds still.
    bool composePending = false;
    // A wait that ran out is said once, and not repeated for the same frame.
    bool waitRanOutSaid = false;
    std::optional<uint64_t> waitRanOutAt;
};
