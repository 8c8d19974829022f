#include "nodes/video/AV1Decoder.h"
#include "tests/support/Ivf.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Found by argument-dependent look-up, so at the reply type's own scope.
static bool operator==(const DecoderReply& a, const DecoderReply& b) {
    return a.id == b.id && a.status == b.status;
}

static void PrintTo(const DecoderReply& r, std::ostream* os) {
    *os << "{" << r.id << ", " << r.status << "}";
}

namespace {

using Clock = std::chrono::steady_clock;

// What a consumer saw: every reply, and for each FrameReady the frame that was already queued.
struct Seen {
    std::vector<DecoderReply> replies;
    std::vector<int64_t> frameTimestamps; // the picture's source timestamp = frame index
    std::vector<uint64_t> frameIds;
};

class AV1DecoderTest : public ::testing::Test {
protected:
    // 30 frames of 64x48 at 30 fps, a key frame with a sequence header every 10 frames.
    static void SetUpTestSuite() {
        dir = std::make_unique<testsupport::TempDir>();
        clip = dir->file("clip.ivf");
        const std::string command =
            "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=30 "
            "-frames:v 30 -c:v libaom-av1 -cpu-used 8 -g 10 -keyint_min 10 -pix_fmt yuv420p "
            "-f ivf '" +
            clip + "' </dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() { dir.reset(); }

    // Waits until `count` replies arrived (10 s at most), popping one frame per FrameReady.
    Seen collect(size_t count) {
        Seen seen;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (seen.replies.size() < count) {
            auto reply = decoder.waitPopReply(deadline);
            if (!reply)
                break;
            seen.replies.push_back(*reply);
            if (reply->status != DecoderReplyStatus::FrameReady)
                continue;
            auto frame = decoder.tryPopFrame();
            EXPECT_TRUE(frame.has_value()) << "FrameReady before its frame was queued";
            if (!frame)
                continue;
            seen.frameIds.push_back(frame->id);
            seen.frameTimestamps.push_back(frame->picture.m.timestamp);
            EXPECT_EQ(frame->picture.p.w, 64);
            EXPECT_EQ(frame->picture.p.h, 48);
            EXPECT_EQ(frame->picture.p.layout, DAV1D_PIXEL_LAYOUT_I420);
            EXPECT_EQ(frame->picture.p.bpc, 8);
            EXPECT_TRUE(decoder.releasePicture(frame->picture));
        }
        EXPECT_EQ(seen.replies.size(), count) << "timed out";
        return seen;
    }

    // Asserts that nothing more arrives for a moment.
    void expectQuiet() {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(decoder.tryPopReply().has_value());
        EXPECT_FALSE(decoder.tryPopFrame().has_value());
    }

    static std::vector<DecoderReply> framesFor(uint64_t id, int n) {
        return std::vector<DecoderReply>(n, DecoderReply{id, DecoderReplyStatus::FrameReady});
    }

    // Seeks to the target and expects the burst it owes: the frames from..to - 1, under the
    // id of the Decode request `owner` that came before the seek.
    void expectSeekBurst(uint64_t target, uint64_t owner, int64_t from, int64_t to);

    static inline std::unique_ptr<testsupport::TempDir> dir;
    static inline std::string clip;
    AV1Decoder decoder;
};

std::vector<DecoderReply> join(std::vector<DecoderReply> a, const std::vector<DecoderReply>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<int64_t> range(int64_t from, int64_t to) {
    std::vector<int64_t> out;
    for (int64_t i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

void AV1DecoderTest::expectSeekBurst(uint64_t target, uint64_t owner, int64_t from, int64_t to) {
    SCOPED_TRACE(testing::Message() << "seek to " << target);
    const uint64_t seek = decoder.post(DecoderRequestType::Seek, target);
    const Seen seen = collect(1 + size_t(to - from));
    EXPECT_EQ(seen.replies,
              join({{seek, DecoderReplyStatus::Accepted}}, framesFor(owner, int(to - from))));
    EXPECT_EQ(seen.frameTimestamps, range(from, to));
}

TEST_F(AV1DecoderTest, OpensWithTheHeaderSizeAndRate) {
    ASSERT_TRUE(decoder.open(clip.c_str()));
    const VideoInfo info = decoder.getVideoInfo();
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.rateNumerator, 30u);
    EXPECT_EQ(info.rateDenominator, 1u);
    expectQuiet(); // stopped: nothing is decoded until asked
}

TEST_F(AV1DecoderTest, PlayAndDecodeAnswerInOrder) {
    ASSERT_TRUE(decoder.open(clip.c_str()));
    const uint64_t play = decoder.post(DecoderRequestType::Play, 0);
    const uint64_t decode = decoder.post(DecoderRequestType::Decode, 3);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(decode, 1u);
    Seen seen = collect(5);
    EXPECT_EQ(seen.replies,
              join({{play, DecoderReplyStatus::Accepted}, {decode, DecoderReplyStatus::Accepted}},
                   framesFor(decode, 3)));
    EXPECT_EQ(seen.frameTimestamps, range(0, 3));
    EXPECT_EQ(seen.frameIds, std::vector<uint64_t>(3, decode));
    expectQuiet(); // three owed, three delivered

    const uint64_t more = decoder.post(DecoderRequestType::Decode, 2);
    seen = collect(3);
    EXPECT_EQ(seen.replies, join({{more, DecoderReplyStatus::Accepted}}, framesFor(more, 2)));
    EXPECT_EQ(seen.frameTimestamps, range(3, 5));
}

TEST_F(AV1DecoderTest, RejectsDecodeOfNothingAndUnknownRequests) {
    ASSERT_TRUE(decoder.open(clip.c_str()));
    testing::internal::CaptureStderr();
    const uint64_t zero = decoder.post(DecoderRequestType::Decode, 0);
    const uint64_t unknown = decoder.post(9);
    const uint64_t untyped = decoder.post(DecoderRequest{}.type);
    const Seen seen = collect(3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "unknown request type: !\nunknown request type: !\n");
    EXPECT_EQ(seen.replies, (std::vector<DecoderReply>{{zero, DecoderReplyStatus::Rejected},
                                                       {unknown, DecoderReplyStatus::Rejected},
                                                       {untyped, DecoderReplyStatus::Rejected}}));
}

TEST_F(AV1DecoderTest, DrainsAtTheEndOfTheFileAndReportsEndOfStream) {
    ASSERT_TRUE(decoder.open(clip.c_str()));
    decoder.post(DecoderRequestType::Play, 0);
    const uint64_t decode = decoder.post(DecoderRequestType::Decode, 40);
    Seen seen = collect(2 + 30 + 1);
    EXPECT_EQ(seen.frameTimestamps, range(0, 30));
    EXPECT_EQ(seen.replies.back(), (DecoderReply{decode, DecoderReplyStatus::EndOfStream}));
    expectQuiet(); // nothing owed any more

    const uint64_t again = decoder.post(DecoderRequestType::Decode, 1);
    seen = collect(2);
    EXPECT_EQ(seen.replies, (std::vector<DecoderReply>{{again, DecoderReplyStatus::Accepted},
                                                       {again, DecoderReplyStatus::EndOfStream}}));
}

TEST_F(AV1DecoderTest, SeeksRestartAtThePreviousKeyFrame) {
    ASSERT_TRUE(decoder.open(clip.c_str()));
    decoder.post(DecoderRequestType::Play, 0);
    const uint64_t first = decoder.post(DecoderRequestType::Decode, 1);
    collect(3);

    // Frame 17: the window 12..17 holds no key frame, the window 7..12 finds frame 10 and
    // owes the frames 10..14 up to its end; the next Decode continues at 15.
    expectSeekBurst(17, first, 10, 15);
    uint64_t decode = decoder.post(DecoderRequestType::Decode, 3);
    Seen seen = collect(4);
    EXPECT_EQ(seen.frameTimestamps, range(15, 18));
    EXPECT_EQ(seen.frameIds, std::vector<uint64_t>(3, decode));

    // A key frame inside the first window: nothing owed, decoding starts right there.
    uint64_t seek = decoder.post(DecoderRequestType::Seek, 22);
    EXPECT_EQ(collect(1).replies[0], (DecoderReply{seek, DecoderReplyStatus::Accepted}));
    expectQuiet();
    decoder.post(DecoderRequestType::Decode, 2);
    EXPECT_EQ(collect(3).frameTimestamps, range(20, 22));

    // Backwards to frame 3: the first window already holds frame 0, so nothing is owed yet.
    seek = decoder.post(DecoderRequestType::Seek, 3);
    EXPECT_EQ(collect(1).replies[0], (DecoderReply{seek, DecoderReplyStatus::Accepted}));
    expectQuiet();

    // Past the end: rejected, and decoding carries on from frame 0 where the last seek left it.
    testing::internal::CaptureStderr();
    seek = decoder.post(DecoderRequestType::Seek, 1000);
    EXPECT_EQ(collect(1).replies[0], (DecoderReply{seek, DecoderReplyStatus::Rejected}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to seek: "), std::string::npos);
    decoder.post(DecoderRequestType::Decode, 2);
    EXPECT_EQ(collect(3).frameTimestamps, range(0, 2));
}

using IvfFrames = std::vector<testsupport::IvfFrame>;

// Frames with arbitrary payloads at the timestamps: no frame carries a sequence header.
IvfFrames junkFrames(std::vector<uint64_t> timestamps) {
    IvfFrames frames;
    for (uint64_t t : timestamps)
        frames.push_back({t, "junk!"});
    return frames;
}

std::string junkIvf(int frames, uint32_t rate) {
    std::vector<uint64_t> timestamps(frames);
    for (int i = 0; i < frames; ++i)
        timestamps[i] = i;
    return testsupport::ivfBytes(junkFrames(timestamps), {.rate = rate});
}

// Posts the request and waits up to 20 s for its reply (a prompt search takes milliseconds, one
// that steps through every window minutes; the margin is for a loaded machine under the
// sanitizers); a worker still busy then can never be joined, so the test ends the process.
DecoderReply replyWithin20s(AV1Decoder& decoder, int type, uint64_t argument) {
    const uint64_t id = decoder.post(type, argument);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (auto reply = decoder.waitPopReply(deadline))
        if (reply->id == id)
            return *reply;
    ADD_FAILURE() << "no reply within 20 s to request " << type << "(" << argument << ")";
    std::_Exit(1);
}

// Seek searches that would step through millions of windows, or walk the file from its start
// for every window, end within a fixed number of cheap windows; so does a close during one.
TEST_F(AV1DecoderTest, SeekSearchesEndPromptlyWhateverTheTarget) {
    std::vector<uint64_t> longFile(200000);
    for (size_t i = 0; i < longFile.size(); ++i)
        longFile[i] = i;
    std::vector<uint64_t> lateStart;
    for (uint64_t i = 0; i < 20; ++i)
        lateStart.push_back(1000000000 + i);
    struct Case {
        const char* name;
        std::vector<uint64_t> timestamps;
        uint64_t target;
        std::string message;
    };
    const Case cases[] = {
        {"long", longFile, 199999, "no sequence header within 1280 frames before frame 199999"},
        {"sparse", {0, 1000000000}, 1000000000, "no sequence header before frame 1000000000"},
        {"late start", lateStart, 1000000015, "no sequence header before frame 1000000015"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file =
            dir->write("search.ivf", testsupport::ivfBytes(junkFrames(c.timestamps)));
        {
            AV1Decoder searching;
            ASSERT_TRUE(searching.open(file.c_str()));
            testing::internal::CaptureStderr();
            EXPECT_EQ(replyWithin20s(searching, DecoderRequestType::Seek, c.target).status,
                      DecoderReplyStatus::Rejected);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_NE(err.find(file + ": " + c.message + "\n"), std::string::npos) << err;
        }
        auto closing = std::make_shared<AV1Decoder>();
        ASSERT_TRUE(closing->open(file.c_str()));
        testing::internal::CaptureStderr();
        closing->post(DecoderRequestType::Seek, c.target);
        auto closed = std::async(std::launch::async, [closing] { return closing->close(); });
        if (closed.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "close() waits for the seek search";
            std::_Exit(1);
        }
        EXPECT_TRUE(closed.get());
        testing::internal::GetCapturedStderr();
    }
}

// Timestamps with a gap: a seek into the gap restarts at the last key frame before it and owes
// only the frames up to the gap, not a burst running into the frames after it.
TEST_F(AV1DecoderTest, SeekIntoAGapRestartsBeforeItAndStopsAtIt) {
    IvfFrames frames = testsupport::readIvf(clip).frames;
    const size_t count = frames.size();
    for (size_t i = 0; i < count; ++i)
        frames.push_back({frames[i].timestamp + 1000000, frames[i].payload});
    ASSERT_TRUE(decoder.open(dir->write("gap.ivf", testsupport::ivfBytes(frames)).c_str()));
    decoder.post(DecoderRequestType::Play, 0);
    const uint64_t first = decoder.post(DecoderRequestType::Decode, 1);
    collect(3);

    expectSeekBurst(500000, first, 20, 30);
    expectQuiet();

    // After the gap the key frames lie as densely as before it.
    expectSeekBurst(1000017, first, 1000010, 1000015);
}

TEST_F(AV1DecoderTest, RejectsASeekThatFindsNoStartPoint) {
    const std::string junk = dir->write("junk.ivf", junkIvf(20, 30));
    ASSERT_TRUE(decoder.open(junk.c_str()));
    const uint64_t play = decoder.post(DecoderRequestType::Play, 0);
    const uint64_t seek = decoder.post(DecoderRequestType::Seek, 15);
    EXPECT_EQ(collect(2).replies,
              (std::vector<DecoderReply>{{play, DecoderReplyStatus::Rejected},
                                         {seek, DecoderReplyStatus::Rejected}}));

    // A zero rate would make every seek search forever: such a file is refused up front.
    AV1Decoder zeroRate;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zeroRate.open(dir->write("zero.ivf", junkIvf(20, 0)).c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("has no usable frame rate"),
              std::string::npos);
}

TEST_F(AV1DecoderTest, PauseResumesWithoutSeekingAndStopForgetsWhatIsOwed) {
    ASSERT_TRUE(decoder.open(clip.c_str()));
    decoder.post(DecoderRequestType::Play, 0);
    decoder.post(DecoderRequestType::Decode, 2);
    collect(4);
    decoder.post(DecoderRequestType::Pause);
    decoder.post(DecoderRequestType::Decode, 2); // owed while paused
    collect(2);
    expectQuiet();
    decoder.post(DecoderRequestType::Play, 25); // resumes: the argument is not a seek
    Seen seen = collect(1 + 2);
    EXPECT_EQ(seen.frameTimestamps, range(2, 4));

    decoder.post(DecoderRequestType::Stop);
    decoder.post(DecoderRequestType::Decode, 2);
    collect(2);
    expectQuiet();
    // Play from Stopped seeks to its argument: the key frame 20, nothing owed before 20.
    decoder.post(DecoderRequestType::Play, 20);
    collect(1);
    const uint64_t decode = decoder.post(DecoderRequestType::Decode, 1);
    seen = collect(2);
    EXPECT_EQ(seen.frameTimestamps, range(20, 21));
    EXPECT_EQ(seen.frameIds, std::vector<uint64_t>{decode});
}

TEST_F(AV1DecoderTest, FlushReleasesQueuedFramesThenQuitEndsTheWorker) {
    ASSERT_TRUE(decoder.open(clip.c_str()));
    decoder.post(DecoderRequestType::Play, 0);
    decoder.post(DecoderRequestType::Decode, 4);
    // Leave the frames and their replies queued.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    std::vector<DecoderReply> replies;
    while (replies.size() < 6 && Clock::now() < deadline)
        if (auto reply = decoder.tryPopReply())
            replies.push_back(*reply);
    ASSERT_EQ(replies.size(), 6u);

    EXPECT_TRUE(decoder.flush(true));
    const uint64_t flushId = 2;
    Seen seen = collect(1);
    EXPECT_EQ(seen.replies[0], (DecoderReply{flushId, DecoderReplyStatus::Accepted}));
    EXPECT_TRUE(seen.frameTimestamps.empty());
    EXPECT_FALSE(decoder.tryPopFrame().has_value()); // the four pictures were released

    const uint64_t quit = decoder.post(DecoderRequestType::Quit);
    EXPECT_EQ(collect(1).replies[0], (DecoderReply{quit, DecoderReplyStatus::Accepted}));
    decoder.post(DecoderRequestType::Decode, 1); // nobody is listening any more
    expectQuiet();
    EXPECT_TRUE(decoder.close());
}

// A Flush drops the requests queued behind it; the Quit of a close must not be one of them.
TEST_F(AV1DecoderTest, CloseRightAfterAFlushStillEndsTheWorker) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        auto busy = std::make_shared<AV1Decoder>();
        ASSERT_TRUE(busy->open(clip.c_str()));
        busy->post(DecoderRequestType::Play, 0);
        // The worker decodes this burst while the Flush and the Quit queue up behind it.
        busy->post(DecoderRequestType::Decode, 30);
        busy->flush(true);
        auto closed = std::async(std::launch::async, [busy] { return busy->close(); });
        if (closed.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "close() hangs after flush(true)";
            std::_Exit(1); // the worker can never be joined
        }
        EXPECT_TRUE(closed.get());
    }
}

// A burst of decoding that runs for seconds (here everything to the end of 20,000 frames) stops
// for a close instead of holding it up.
TEST_F(AV1DecoderTest, CloseDuringALongBurstReturnsPromptly) {
    const IvfFrames clipFrames = testsupport::readIvf(clip).frames;
    IvfFrames frames;
    for (uint64_t t = 0; frames.size() < 20000; ++t)
        frames.push_back({t, clipFrames[t % clipFrames.size()].payload});
    auto busy = std::make_shared<AV1Decoder>();
    ASSERT_TRUE(busy->open(dir->write("long.ivf", testsupport::ivfBytes(frames)).c_str()));
    busy->post(DecoderRequestType::Play, 0);
    busy->post(DecoderRequestType::Decode, uint64_t(1) << 40);
    std::optional<DecodedFrame> first;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!(first = busy->tryPopFrame()) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_TRUE(first.has_value());
    busy->releasePicture(first->picture);
    const auto start = Clock::now();
    auto closed = std::async(std::launch::async, [busy] { return busy->close(); });
    if (closed.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "close() hangs during a burst";
        std::_Exit(1);
    }
    EXPECT_TRUE(closed.get());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(AV1DecoderTest, CloseReleasesEverythingAndDestructionAfterItIsSafe) {
    {
        AV1Decoder closed;
        ASSERT_TRUE(closed.open(clip.c_str()));
        closed.post(DecoderRequestType::Play, 0);
        closed.post(DecoderRequestType::Decode, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(closed.close());
        EXPECT_FALSE(closed.tryPopFrame().has_value());
        EXPECT_FALSE(closed.tryPopReply().has_value());
    }
    {
        AV1Decoder busy; // destroyed while frames are queued
        ASSERT_TRUE(busy.open(clip.c_str()));
        busy.post(DecoderRequestType::Play, 0);
        busy.post(DecoderRequestType::Decode, 30);
    }
    { AV1Decoder neverOpened; }
    {
        AV1Decoder failed;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(failed.open(dir->file("missing.ivf").c_str()));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to open"), std::string::npos);
    }
}

} // namespace
