#include "nodes/video/AV1Decoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

namespace {

constexpr int tryAgain = DAV1D_ERR(EAGAIN);

// Frames a backward seek search steps over per window.
constexpr double seekWindow = 5.0;

// Windows a seek search reads before it gives up (1280 frames): a start point further back would
// also cost a burst of decoding that long before the target shows.
constexpr int seekWindowLimit = 256;

// Timestamps in units other than the frame period land a rounding error off whole frames.
constexpr double frameTolerance = 1e-6;

} // namespace

// Pictures still queued and the library's context would otherwise leak with the decoder.
AV1Decoder::~AV1Decoder() {
    close();
}

bool AV1Decoder::open(const char* file) {
    if (worker.joinable())
        close();
    dav1d_default_settings(&settings);
    const int result = dav1d_open(&context, &settings);
    if (result != 0) {
        fprintf(stderr, "dav1d_open() error: %d\n", result);
        context = nullptr;
        return false;
    }
    IvfOpenInfo header;
    if (reader.open(file, header) != 0) {
        dav1d_close(&context);
        return false;
    }
    info = VideoInfo{header.width(), header.height(), header.rateNumerator, header.rateDenominator};
    info.timebase = reader.getTimebase();
    info.lastFrameTime = double(header.lastTimestamp) / info.timebase;
    fps = double(info.rateNumerator) / double(info.rateDenominator);
    nextRequestId = 0;
    state = DecoderState::Stopped;
    mode = DecoderMode::Feed;
    owed = 0;
    releasePending();
    quitRequested = false;
    worker = std::thread(&AV1Decoder::run, this);
    return true;
}

uint64_t AV1Decoder::post(int type, uint64_t argument) {
    const uint64_t id = nextRequestId++;
    requests.push(DecoderRequest{id, type, argument});
    return id;
}

bool AV1Decoder::releasePicture(Dav1dPicture& picture) {
    dav1d_picture_unref(&picture);
    return true;
}

bool AV1Decoder::flush(bool async) {
    if (async) {
        post(DecoderRequestType::Flush);
        return true;
    }
    requests.clear();
    replies.clear();
    while (auto frame = frames.tryPop())
        releasePicture(frame->picture);
    return true;
}

bool AV1Decoder::close() {
    stopWorker();
    flush(false);
    releasePending();
    if (context)
        dav1d_close(&context);
    return true;
}

void AV1Decoder::stopWorker() {
    if (!worker.joinable())
        return;
    quitRequested = true;
    post(DecoderRequestType::Quit);
    worker.join();
}

void AV1Decoder::releasePending() {
    dav1d_data_unref(&pending);
}

void AV1Decoder::reply(uint64_t id, int status) {
    replies.push(DecoderReply{id, status});
}

void AV1Decoder::pushFrame(Dav1dPicture& picture) {
    // The queued frame takes over the picture reference.
    frames.push(DecodedFrame{currentDecodeId, picture});
    picture = Dav1dPicture{};
}

void AV1Decoder::run() {
    while (state != DecoderState::Quitting && !quitRequested) {
        const DecoderRequest request = *requests.waitPop();
        int status = DecoderReplyStatus::Accepted;
        switch (request.type) {
        case DecoderRequestType::Play: {
            const DecoderState before = state;
            state = DecoderState::Playing;
            if (before != DecoderState::Paused && !seekToFrame(request.argument))
                status = DecoderReplyStatus::Rejected;
            break;
        }
        case DecoderRequestType::Decode:
            currentDecodeId = request.id;
            if (request.argument == 0)
                status = DecoderReplyStatus::Rejected;
            else
                owed += request.argument;
            break;
        case DecoderRequestType::Pause:
            state = DecoderState::Paused;
            break;
        case DecoderRequestType::Seek:
            if (!seekToFrame(request.argument))
                status = DecoderReplyStatus::Rejected;
            break;
        case DecoderRequestType::Stop:
            state = DecoderState::Stopped;
            owed = 0;
            break;
        case DecoderRequestType::Flush:
            releasePending();
            dav1d_flush(context);
            flush(false);
            mode = DecoderMode::Feed;
            break;
        case DecoderRequestType::Quit:
            state = DecoderState::Quitting;
            break;
        default:
            fprintf(stderr, "unknown request type: !\n");
            status = DecoderReplyStatus::Rejected;
            break;
        }
        reply(request.id, status);
        if (state == DecoderState::Playing) {
            if (mode == DecoderMode::Feed)
                feed();
            else
                drain();
        }
    }
}

bool AV1Decoder::feed() {
    // A long burst must not hold up a close.
    while (owed > 0 && !quitRequested) {
        if (pending.sz == 0) {
            releasePending();
            if (reader.readFrame(pending) != 0 || pending.sz == 0) {
                releasePending();
                mode = DecoderMode::Drain;
                return drain();
            }
        }
        int result = dav1d_send_data(context, &pending);
        if (result < 0 && result != tryAgain) {
            state = DecoderState::Stopped;
            releasePending();
            reply(currentDecodeId, DecoderReplyStatus::DecodeError);
            return false;
        }
        Dav1dPicture picture{};
        result = dav1d_get_picture(context, &picture);
        if (result == 0) {
            pushFrame(picture);
            reply(currentDecodeId, DecoderReplyStatus::FrameReady);
            --owed;
        } else if (result != tryAgain) {
            state = DecoderState::Stopped;
            reply(currentDecodeId, DecoderReplyStatus::DecodeError);
            return false;
        }
    }
    return true;
}

bool AV1Decoder::drain() {
    for (;;) {
        Dav1dPicture picture{};
        const int result = dav1d_get_picture(context, &picture);
        if (result == 0) {
            pushFrame(picture);
            reply(currentDecodeId, DecoderReplyStatus::FrameReady);
            // Entered with nothing owed, this wraps and gives out every picture left.
            if (--owed == 0)
                return true;
        } else if (result == tryAgain) {
            reply(currentDecodeId, DecoderReplyStatus::EndOfStream);
            owed = 0;
            return true;
        } else {
            state = DecoderState::Stopped;
            reply(currentDecodeId, DecoderReplyStatus::DecodeError);
            return false;
        }
    }
}

// Finds a frame carrying a sequence header at or before the target, searching backwards in
// windows of a few frames, and leaves it pending so that decoding restarts there. The search
// counts in frames so that whole frames stay whole. Its cost is bounded: a window that holds no
// frame is passed over down to the frame before it, the search ends at the file's first frame or
// after a fixed number of windows, and it stops for a quit request. Giving up leaves the file and
// the pending frame as they were.
bool AV1Decoder::seekToFrame(uint64_t frame) {
    const IvfReader::Position start = reader.tell();
    const double target = double(frame);
    const double framesPerUnit = fps / reader.getTimebase();
    double anchor = target;
    const auto giveUp = [&] {
        reader.restore(start);
        return false;
    };
    Dav1dData data{};
    for (int window = 0;; ++window) {
        if (window == seekWindowLimit) {
            fprintf(stderr, "%s: no sequence header within %d frames before frame %llu\n",
                    reader.getPath().c_str(), int(seekWindow) * seekWindowLimit,
                    (unsigned long long)frame);
            return giveUp();
        }
        if (reader.seek(std::max(0.0, anchor - seekWindow) / fps) != 0)
            return giveUp();
        const IvfReader::Position windowStart = reader.tell();
        bool found = false;
        bool empty = true;
        while (!quitRequested && reader.readFrame(data) == 0) {
            const double t = double(data.m.timestamp) * framesPerUnit;
            if (t > anchor + frameTolerance) {
                dav1d_data_unref(&data);
                break;
            }
            empty = false;
            Dav1dSequenceHeader header;
            if (dav1d_parse_sequence_header(&header, data.data, data.sz) == 0) {
                found = true;
                break;
            }
            dav1d_data_unref(&data);
            if (anchor <= t + frameTolerance)
                break;
        }
        if (found)
            break;
        if (quitRequested)
            return giveUp();
        if (windowStart.atFirstFrame() || anchor <= 0.0) {
            fprintf(stderr, "%s: no sequence header before frame %llu\n", reader.getPath().c_str(),
                    (unsigned long long)frame);
            return giveUp();
        }
        if (empty) {
            // The windows down to the one holding the frame before this one are empty too.
            const double previous = double(windowStart.lastTimestamp) * framesPerUnit;
            const double windows =
                std::ceil((anchor - previous - seekWindow) / seekWindow - frameTolerance);
            anchor = std::max(0.0, anchor - seekWindow * std::max(1.0, windows));
        } else {
            anchor -= std::min(seekWindow, anchor);
        }
    }
    releasePending();
    pending = data;
    dav1d_flush(context);
    mode = DecoderMode::Feed;
    // Up to the target, but no further than the frames the file holds before it: sparse
    // timestamps would otherwise have the burst run past the target.
    const uint64_t upToTarget = uint64_t(target - anchor);
    owed = upToTarget == 0
               ? 0
               : std::min(upToTarget, 1 + reader.countFramesBefore(target / fps, upToTarget - 1));
    return true;
}
