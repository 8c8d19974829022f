/*
 * Checks IvfReader against IVF byte streams built in memory by ivfBytes and written to a temporary
 * file. The tests cover frame-rate derivation, in-order reads with byte offsets, replacement of
 * unusable timestamps, seeking in both directions, and refusal of unplayable or damaged files.
 * Each test opens through the fixture, then pulls frames with nextTimestamp, which releases every
 * Dav1dData it fills. Failing opens, reads and seeks report on stderr. Those calls run between
 * CaptureStderr and GetCapturedStderr, both to match the message and to keep test output quiet.
 * Seek targets are seconds that land on a tick once multiplied by rate/scale, which is 30/1 unless
 * a case sets it.
 */
#include "nodes/video/IvfReader.h"
#include "tests/support/Ivf.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using testsupport::ivfBytes;
using testsupport::IvfFrame;

// Frame i gets timestamp i * stride and a payload of 3 + i % 4 copies of one letter. Neighbouring
// frames therefore differ in both length and content, so a payload check tells which frame was
// read.
std::vector<IvfFrame> counting(int n, uint64_t stride = 1) {
    std::vector<IvfFrame> frames;
    for (int i = 0; i < n; ++i)
        frames.push_back({uint64_t(i) * stride, std::string(3 + i % 4, char('a' + i % 26))});
    return frames;
}

// Reads the next frame and returns its timestamp, -1 when the read fails.
int64_t nextTimestamp(IvfReader& reader, std::string* payload = nullptr) {
    // Starts zeroed so a failed read leaves nothing to release. Once filled, the payload is copied
    // out before dav1d_data_unref gives the data back.
    Dav1dData data{};
    if (reader.readFrame(data) != 0)
        return -1;
    if (payload)
        payload->assign(reinterpret_cast<const char*>(data.data), data.sz);
    const int64_t timestamp = data.m.timestamp;
    dav1d_data_unref(&data);
    return timestamp;
}

// Keeps the temporary directory, the path and the reader for the whole test. A case loop reopens
// the same reader on fresh bytes, and error messages can be matched against path.
class IvfReaderTest : public ::testing::Test {
protected:
    // Opens bytes written to a file; returns the reader's result.
    int open(const std::string& bytes) {
        path = dir.write("clip.ivf", bytes);
        return reader.open(path.c_str(), info);
    }

    testsupport::TempDir dir;
    std::string path;
    IvfReader reader;
    IvfOpenInfo info;
};

TEST_F(IvfReaderTest, ReducesTheFrameRate) {
    // rate and scale go into the header, count is the frame count the header claims, and frames is
    // the number actually written. The cases expect a rate of rate*frames over scale*count in
    // lowest terms, e.g. 90000*30 / (1*90000) = 30/1, and a timebase of rate/scale.
    struct Case {
        uint32_t rate, scale, count, frames, num, den;
        double timebase;
    };
    const Case cases[] = {
        {30, 1, 90, 90, 30, 1, 30.0},          {30000, 1001, 12, 12, 30000, 1001, 30000.0 / 1001.0},
        {90000, 1, 90000, 30, 30, 1, 90000.0}, // 90 kHz clock, one frame every 3000 ticks
        {25, 1, 50, 25, 25, 2, 25.0},          // half the frames the header claims
        {1000, 1, 30, 30, 1000, 1, 1000.0},    // a millisecond clock: the highest rate taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.scale));
        // Frames are spaced count/frames ticks apart, so the 90 kHz case writes 30 frames 3000
        // ticks apart.
        ASSERT_EQ(open(ivfBytes(counting(c.frames, c.count / c.frames),
                                {.rate = c.rate, .scale = c.scale, .count = c.count})),
                  0);
        EXPECT_EQ(info.rateNumerator, c.num);
        EXPECT_EQ(info.rateDenominator, c.den);
        EXPECT_DOUBLE_EQ(reader.getTimebase(), c.timebase);
        EXPECT_EQ(info.width(), 64);
        EXPECT_EQ(info.height(), 48);
        EXPECT_TRUE(IvfReader::probe(info.header));
    }
}

TEST_F(IvfReaderTest, ReadsFramesInOrderWithOffsets) {
    const std::vector<IvfFrame> frames = counting(4, 10);
    ASSERT_EQ(open(ivfBytes(frames)), 0);
    // An IVF file header takes 32 bytes and each frame header 12 (a 4-byte size and an 8-byte
    // timestamp). Frame data therefore starts at 32, and each next frame lies 12 plus the previous
    // payload further on.
    size_t offset = 32;
    for (const IvfFrame& f : frames) {
        Dav1dData data{};
        ASSERT_EQ(reader.readFrame(data), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), data.sz), f.payload);
        EXPECT_EQ(data.m.timestamp, int64_t(f.timestamp));
        EXPECT_EQ(data.m.offset, offset);
        offset += 12 + f.payload.size();
        dav1d_data_unref(&data);
    }
    EXPECT_EQ(nextTimestamp(reader), -1); // end of file is silent
}

TEST_F(IvfReaderTest, BrokenTimestampsAreNumberedFromTheFirstFrame) {
    // Timestamps 0, 1, 1, 2 repeat a value, so the stored ones are not used, and frame i is
    // numbered i times count / frames instead.
    std::vector<IvfFrame> frames = counting(4);
    frames[0].timestamp = 0;
    frames[1].timestamp = 1;
    frames[2].timestamp = 1;
    frames[3].timestamp = 2;
    ASSERT_EQ(open(ivfBytes(frames, {.count = 8})), 0); // step 8 / 4 = 2
    for (int64_t expected : {0, 2, 4, 6})
        EXPECT_EQ(nextTimestamp(reader), expected);
    // Seeking works in the replaced timestamps too.
    ASSERT_EQ(reader.seek(4.0 / 30.0), 0);
    // 4/30 s at 30 ticks a second is tick 4, the replaced timestamp of the third frame.
    EXPECT_EQ(nextTimestamp(reader), 4);
    ASSERT_EQ(reader.seek(0.0), 0);
    EXPECT_EQ(nextTimestamp(reader), 0);
    EXPECT_EQ(nextTimestamp(reader), 2);
}

TEST_F(IvfReaderTest, SeeksBackAndForward) {
    ASSERT_EQ(open(ivfBytes(counting(10), {.rate = 10})), 0);
    // Reading six frames leaves the reader past timestamp 5, so earlier targets must rewind and
    // later ones move forward.
    for (int i = 0; i < 6; ++i)
        nextTimestamp(reader);
    struct Case {
        double seconds;
        int64_t timestamp;
    };
    // At rate 10 a target of s seconds is tick 10 s. 0.75 is 7.5 and goes to 8, 0.81 is 8.1 and
    // goes to 8, and -1.0 lands on the first frame.
    const Case cases[] = {
        {0.2, 2},  // before the last frame read: rewinds
        {0.7, 7},  // forward from the current position
        {0.75, 8}, // nearest timestamp, halves away from zero
        {0.0, 0},  {0.81, 8}, {-1.0, 0}, {0.9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        std::string payload;
        ASSERT_EQ(reader.seek(c.seconds), 0);
        EXPECT_EQ(nextTimestamp(reader, &payload), c.timestamp);
        // The payload check proves the reader sits on that frame's bytes, not only that it reports
        // its timestamp.
        EXPECT_EQ(payload, counting(10)[c.timestamp].payload);
    }
}

// Seeks start from an indexed frame near the target: every target, in any order, in stored and
// in replaced timestamps, finds the same frame a walk from the first frame would.
TEST_F(IvfReaderTest, SeeksLandOnTheSameFramesAcrossALongFile) {
    // Stored: 200 frames three ticks apart with a claimed count of 200. Broken: the repeated 149
    // at frame 150 forces replacement, and a claimed count of 400 gives a step of 2.
    std::vector<IvfFrame> frames = counting(200, 3);
    std::vector<IvfFrame> brokenFrames = counting(200);
    brokenFrames[150].timestamp = 149; // replaced: frame i at 2 i
    struct Case {
        const char* name;
        std::vector<IvfFrame> frames;
        uint32_t count;
        uint64_t step;
    };
    const Case cases[] = {{"stored", frames, 200, 3}, {"broken", brokenFrames, 400, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(open(ivfBytes(c.frames, {.count = c.count})), 0);
        // Targets come out of order and on both sides of 32, 64, 96 and 128, so successive seeks
        // alternate between rewinding and moving forward.
        for (int frame : {150, 0, 31, 32, 33, 199, 64, 63, 1, 100, 96, 95, 128, 127, 2}) {
            SCOPED_TRACE(frame);
            // Just after the previous frame's time: lands on this frame.
            ASSERT_EQ(reader.seek((double(frame) * c.step - 0.4) / 30.0), 0);
            std::string payload;
            EXPECT_EQ(nextTimestamp(reader, &payload), int64_t(frame * c.step));
            EXPECT_EQ(payload, c.frames[frame].payload);
            if (frame < 199) {
                // The read after the found frame must give the next one, so the position continues
                // from where the seek left it.
                EXPECT_EQ(nextTimestamp(reader), int64_t((frame + 1) * c.step));
            }
        }
        testing::internal::CaptureStderr();
        // One tick past the last frame's time is beyond the end, so the seek fails.
        EXPECT_EQ(reader.seek((199.0 * c.step + 1.0) / 30.0), -1);
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(IvfReaderTest, SeekingPastTheEndFailsAndKeepsThePosition) {
    ASSERT_EQ(open(ivfBytes(counting(5), {.rate = 10})), 0);
    EXPECT_EQ(nextTimestamp(reader), 0);
    testing::internal::CaptureStderr();
    // 0.55 s at rate 10 is 5.5 ticks, past the last frame at tick 4.
    EXPECT_EQ(reader.seek(0.55), -1);
    EXPECT_EQ(reader.seek(1e300), 0); // not a timestamp: taken as 0
    EXPECT_EQ(nextTimestamp(reader), 0);
    EXPECT_EQ(reader.seek(100.0), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind at position 0 checks that stderr starts with the prefix.
    EXPECT_EQ(err.rfind("Failed to seek: ", 0), 0u) << err;
    // The failed seek to 100 s left the reader after frame 0, so the next read gives timestamp 1.
    EXPECT_EQ(nextTimestamp(reader), 1);
}

TEST_F(IvfReaderTest, RefusesFilesItCannotPlay) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message; // "PATH" stands for the file
    };
    // 1000 frames a second is the highest rate accepted in ReducesTheFrameRate, so 1001 is the
    // lowest refused here.
    const Case cases[] = {
        {"wrong signature", ivfBytes(counting(2), {.signature = "RIFF"}),
         "PATH is not an IVF file [tag=RIFF|0x52494646]\n"},
        {"VP9", ivfBytes(counting(2), {.codec = "VP90"}),
         "PATH is not an AV1 file [tag=VP90|0x56503930]\n"},
        {"short header", ivfBytes({}).substr(0, 20),
         "Failed to read stream header: unexpected end of file\n"},
        {"header only", ivfBytes({}, {.count = 5}), "PATH holds no frames\n"},
        {"rate 0", ivfBytes(counting(2), {.rate = 0}),
         "PATH has no usable frame rate [rate=0 scale=1 frames=2]\n"},
        {"scale 0", ivfBytes(counting(2), {.scale = 0}),
         "PATH has no usable frame rate [rate=30 scale=0 frames=2]\n"},
        {"count 0", ivfBytes(counting(2), {.count = 0}),
         "PATH has no usable frame rate [rate=30 scale=1 frames=0]\n"},
        // Seeking and playback count in frames: billions of them a second cost hours.
        {"4e9 frames a second", ivfBytes(counting(2), {.rate = 4000000000u}),
         "PATH claims 4e+09 frames a second, more than any video has [2 frames, "
         "rate=4000000000 scale=1 frames=2]\n"},
        {"1001 frames a second", ivfBytes(counting(2), {.rate = 1001}),
         "PATH claims 1001 frames a second, more than any video has [2 frames, rate=1001 "
         "scale=1 frames=2]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(open(c.bytes), -1);
        std::string expected = c.message;
        // Each message names the file at most once, so replacing the first PATH is enough.
        if (auto at = expected.find("PATH"); at != std::string::npos)
            expected.replace(at, 4, path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
        // A failed open leaves nothing to read, so the next read fails as well.
        EXPECT_EQ(nextTimestamp(reader), -1); // nothing left open to read from
    }
    testing::internal::CaptureStderr();
    // A missing file is reported with the system's error text for the failed open.
    EXPECT_EQ(reader.open(dir.file("missing.ivf").c_str(), info), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to open " + dir.file("missing.ivf") + ": No such file or directory\n");
}

TEST_F(IvfReaderTest, DamagedFrameSizesStopReadingWithoutAllocating) {
    struct Case {
        const char* name;
        std::string bytes;
        int goodFrames;
    };
    std::vector<IvfFrame> oversized = counting(4);
    // A stored size of 0xfffffff0 claims nearly 4 GiB for frame 2, so reading must stop at that
    // frame.
    oversized[2].storedSize = 0xfffffff0u;
    std::string truncated = ivfBytes(counting(3));
    // Cutting two bytes off the end leaves the third frame's payload short.
    truncated.resize(truncated.size() - 2);
    const Case cases[] = {{"oversized", ivfBytes(oversized), 2}, {"truncated", truncated, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(open(c.bytes), 0);
        // Only the frames that fit count towards the rate: 2 frames of 4 (or 3) claimed.
        EXPECT_NE(info.rateNumerator, 0u);
        for (int i = 0; i < c.goodFrames; ++i)
            EXPECT_EQ(nextTimestamp(reader), i);
        testing::internal::CaptureStderr();
        EXPECT_EQ(nextTimestamp(reader), -1);
        // A target past the readable frames has to go through the damaged frame, so the seek fails
        // the same way.
        EXPECT_EQ(reader.seek(10.0), -1);
        const std::string err = testing::internal::GetCapturedStderr();
        // The message names the file and the offset of the frame that could not be read.
        EXPECT_NE(err.find("Failed to read frame data: " + path + ": frame at offset"),
                  std::string::npos)
            << err;
        // The reader stays usable.
        ASSERT_EQ(reader.seek(0.0), 0);
        EXPECT_EQ(nextTimestamp(reader), 0);
    }
}

} // namespace
