#pragma once

#include "nodes/video/ConcurrentQueue.h"
#include "nodes/video/IvfReader.h"

#include <dav1d/dav1d.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

// Request types travel as plain ints so that an unknown one can be posted and rejected.
struct DecoderRequestType {
    enum : int {
        Play = 0,   // argument: frame index to start from
        Decode = 1, // argument: number of frames to add
        Pause = 2,
        Seek = 3, // argument: frame index
        Stop = 4,
        Flush = 5,
        Quit = 6,
    };
};

struct DecoderRequest {
    uint64_t id = 0;
    int type = 7;
    uint64_t argument = 0;
};

struct DecoderReplyStatus {
    enum : int {
        Accepted = 0,
        FrameReady = 1,
        EndOfStream = 2,
        Rejected = 3,
        DecodeError = 4,
    };
};

// Answers the request with that id; frame and end-of-stream replies carry the id of the Decode
// request that owed the frames.
struct DecoderReply {
    uint64_t id = 0;
    int status = DecoderReplyStatus::Accepted;
};

// A decoded picture owed to a Decode request; the consumer releases it with releasePicture.
struct DecodedFrame {
    uint64_t id = 0;
    Dav1dPicture picture{};
};

struct VideoInfo {
    int width = 0;
    int height = 0;
    uint32_t rateNumerator = 0;
    uint32_t rateDenominator = 0;
    // A picture's time in seconds is its timestamp divided by this.
    double timebase = 0.0;
    // The time of the video's last frame, in seconds.
    double lastFrameTime = 0.0;
};

enum class DecoderState { Playing = 0, Paused = 1, Stopped = 2, Quitting = 3 };
// Feed reads compressed frames and sends them; Drain takes what is left once the file ended.
enum class DecoderMode { Feed = 0, Drain = 1 };

// Decodes one AV1 video from an IVF file on a worker thread of its own. The render thread posts
// numbered requests and polls replies and frames; it waits on the worker only for a reply, up to
// a deadline of its own.
class AV1Decoder {
public:
    AV1Decoder() = default;
    ~AV1Decoder();
    AV1Decoder(const AV1Decoder&) = delete;
    AV1Decoder& operator=(const AV1Decoder&) = delete;

    // Opens the decoder and the file and starts the worker, stopped.
    bool open(const char* file);
    // Stamps the request with the next id, queues it and returns the id.
    uint64_t post(int type, uint64_t argument = 0);
    std::optional<DecoderReply> tryPopReply() { return replies.tryPop(); }
    // The next reply, waiting for one until the deadline; none when the deadline came first.
    std::optional<DecoderReply> waitPopReply(std::chrono::steady_clock::time_point deadline) {
        return replies.waitPopUntil(deadline);
    }
    std::optional<DecodedFrame> tryPopFrame() { return frames.tryPop(); }
    VideoInfo getVideoInfo() const { return info; }
    bool releasePicture(Dav1dPicture& picture);
    // async posts a Flush; otherwise drops queued requests and replies and releases every
    // queued picture.
    bool flush(bool async);
    // Ends the worker, releases queued pictures and closes the decoder.
    bool close();

private:
    void run();
    bool feed();
    bool drain();
    bool seekToFrame(uint64_t frame);
    void pushFrame(Dav1dPicture& picture);
    void reply(uint64_t id, int status);
    void releasePending();
    void stopWorker();

    uint64_t nextRequestId = 0;
    // Set before close posts its Quit: a Flush being handled may clear that Quit from the queue.
    std::atomic<bool> quitRequested{false};
    ConcurrentQueue<DecoderRequest> requests;
    ConcurrentQueue<DecoderReply> replies;
    ConcurrentQueue<DecodedFrame> frames;
    VideoInfo info;
    std::thread worker;
    IvfReader reader;
    Dav1dSettings settings{};
    Dav1dContext* context = nullptr;
    double fps = 0.0;
    DecoderState state = DecoderState::Stopped;
    DecoderMode mode = DecoderMode::Feed;
    uint64_t owed = 0;
    uint64_t currentDecodeId = 0;
    Dav1dData pending{};
};
