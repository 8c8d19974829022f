/*
 * Reads IVF files that carry AV1 frames. open checks the 32-byte file header, then walks the
 * 12-byte frame headers once: it bounds each frame by the file size, notes whether timestamps ever
 * fail to increase, records a checkpoint every 32nd frame and derives a reduced frame rate.
 * readFrame and readHeader then walk frames in order. When open found the timestamps broken, they
 * are replaced by the previous timestamp plus step, so lastTimestamp must always hold the
 * timestamp of the frame before the read position. seek and countFramesBefore save that state with
 * tell and undo their moves with restore.
 */
#include "nodes/video/IvfReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// Fields are little-endian: bytes 0x34 0x12 read as 0x1234.
uint16_t readLe16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t readLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t readLe64(const uint8_t* p) {
    // The low 32 bits come first in the file.
    return uint64_t(readLe32(p)) | uint64_t(readLe32(p + 4)) << 32;
}

// A short read sets no error number; say what happened instead of "Success".
const char* errorText(FILE* file) {
    if (file && feof(file))
        return "unexpected end of file";
    // Callers clear errno before their reads, so a zero here means nothing reported a cause.
    return errno ? strerror(errno) : "unknown error";
}

void printTagError(const char* format, const char* path, const uint8_t* tag) {
    fprintf(stderr, format, path, reinterpret_cast<const char*>(tag), tag[0], tag[1], tag[2],
            tag[3]);
}

// Nearest timestamp to a time in units, halves away from zero; 0 when it cannot be one.
uint64_t toTimestamp(double units) {
    const double rounded = std::round(units);
    // Rejects NaN, infinities, negatives and anything from 2^64 up; for example 2.5 rounds to 3,
    // and -0.4 rounds to -0 and passes as 0.
    if (!std::isfinite(rounded) || rounded < 0.0 || rounded >= 18446744073709551616.0)
        return 0;
    return uint64_t(rounded);
}

} // namespace

int IvfOpenInfo::width() const {
    // Width sits at bytes 12 and 13 of the file header, height at 14 and 15.
    return readLe16(header + 12);
}

int IvfOpenInfo::height() const {
    return readLe16(header + 14);
}

IvfReader::~IvfReader() {
    close();
}

void IvfReader::close() {
    if (file)
        fclose(file);
    file = nullptr;
}

bool IvfReader::probe(const uint8_t* header) {
    // Stricter than open, which checks only the two tags and not the version or header length.
    return memcmp(header, "DKIF", 4) == 0 && readLe16(header + 4) == 0 &&
           readLe16(header + 6) == 32 && memcmp(header + 8, "AV01", 4) == 0;
}

int IvfReader::open(const char* filePath, IvfOpenInfo& info) {
    // Every field from a previously opened file is reset, so one reader can be reopened.
    close();
    path = filePath;
    broken = 0;
    timebase = 0.0;
    lastTimestamp = 0;
    step = 0;
    checkpoints.clear();
    info = IvfOpenInfo{};

    errno = 0;
    file = fopen(filePath, "rb");
    if (!file) {
        fprintf(stderr, "Failed to open %s: %s\n", filePath, strerror(errno));
        return -1;
    }
    if (fread(info.header, 32, 1, file) != 1) {
        fprintf(stderr, "Failed to read stream header: %s\n", errorText(file));
        close();
        return -1;
    }
    if (memcmp(info.header, "DKIF", 4) != 0) {
        printTagError("%s is not an IVF file [tag=%.4s|0x%02x%02x%02x%02x]\n", filePath,
                      info.header);
        close();
        return -1;
    }
    if (memcmp(info.header + 8, "AV01", 4) != 0) {
        printTagError("%s is not an AV1 file [tag=%.4s|0x%02x%02x%02x%02x]\n", filePath,
                      info.header + 8);
        close();
        return -1;
    }
    const uint32_t rate = readLe32(info.header + 16);
    const uint32_t scale = readLe32(info.header + 20);
    const uint32_t count = readLe32(info.header + 24);
    // A zero here makes the frame rate 0/0: playback and seeking would divide by it.
    if (rate == 0 || scale == 0 || count == 0) {
        fprintf(stderr, "%s has no usable frame rate [rate=%u scale=%u frames=%u]\n", filePath,
                rate, scale, count);
        close();
        return -1;
    }

    // The file size bounds every frame: a damaged size field must not make us allocate or skip
    // past the end.
    if (fseeko(file, 0, SEEK_END) != 0 || (fileSize = ftello(file)) < 0 ||
        fseeko(file, 32, SEEK_SET) != 0) {
        fprintf(stderr, "Failed to read stream header: %s\n", errorText(file));
        close();
        return -1;
    }

    uint64_t frames = 0;
    int64_t offset = 32;
    uint8_t frameHeader[12];
    // Stops at the first header that does not fit, a size running past the end, or a failed seek;
    // frames after that point are neither counted nor indexed.
    while (offset + 12 <= fileSize && fread(frameHeader, 12, 1, file) == 1) {
        const uint32_t size = readLe32(frameHeader);
        const uint64_t timestamp = readLe64(frameHeader + 4);
        // For example, with fileSize 100 and offset 32, at most 56 bytes of data fit after the
        // header.
        if (int64_t(size) > fileSize - offset - 12)
            break; // truncated or oversized: not a frame that can be read
        if (frames > 0 && timestamp <= lastTimestamp)
            broken = 1;
        // Keeps the preceding timestamp so that seek can restore lastTimestamp, which broken-mode
        // reads build on.
        const Checkpoint here{offset, timestamp, frames > 0 ? lastTimestamp : 0};
        lastTimestamp = timestamp;
        offset += 12 + int64_t(size);
        if (fseeko(file, offset, SEEK_SET) != 0)
            break;
        // Frames 0, 32, 64 and so on; frame 0 is always indexed, so any opened file has at least
        // one checkpoint.
        if (frames % framesPerCheckpoint == 0)
            checkpoints.push_back(here);
        ++frames;
    }
    if (frames == 0) {
        fprintf(stderr, "%s holds no frames\n", filePath);
        close();
        return -1;
    }

    // Frames per second is frames*rate/(count*scale); for example 300 frames with rate 30, scale 1
    // and count 300 gives 9000/300, reduced by the gcd to 30/1.
    uint64_t num = frames * rate;
    uint64_t den = uint64_t(count) * scale;
    const uint64_t divisor = std::gcd(num, den);
    num /= divisor;
    den /= divisor;
    // Halving both sides keeps the ratio roughly unchanged until each fits in 32 bits; a side that
    // shrinks to 0 is refused just below.
    while ((num >> 32) != 0 || (den >> 32) != 0) {
        num >>= 1;
        den >>= 1;
    }
    if (num == 0 || den == 0) {
        fprintf(stderr, "%s has no usable frame rate [%llu frames, rate=%u scale=%u frames=%u]\n",
                filePath, (unsigned long long)frames, rate, scale, count);
        close();
        return -1;
    }
    // Compares num/den against the limit without dividing.
    if (num > uint64_t(maxFramesPerSecond) * den) {
        fprintf(stderr,
                "%s claims %.6g frames a second, more than any video has [%llu frames, rate=%u "
                "scale=%u frames=%u]\n",
                filePath, double(num) / double(den), (unsigned long long)frames, rate, scale,
                count);
        close();
        return -1;
    }
    info.rateNumerator = uint32_t(num);
    info.rateDenominator = uint32_t(den);

    timebase = double(rate) / double(scale);
    // Integer division: count 300 over 300 frames gives step 1.
    step = count / frames;
    // In broken mode the last frame will read as its index times step, matching readHeader.
    info.lastTimestamp = broken ? (frames - 1) * step : lastTimestamp;
    // Broken timestamps are replaced by frame index times step on reading; so are the indexed.
    if (broken)
        for (size_t i = 0; i < checkpoints.size(); ++i) {
            const uint64_t frame = i * framesPerCheckpoint;
            checkpoints[i].timestamp = frame * step;
            checkpoints[i].previous = frame > 0 ? (frame - 1) * step : 0;
        }
    // The scan left lastTimestamp at the last frame; reads restart from the first frame, which
    // broken mode gives timestamp 0.
    lastTimestamp = 0;
    if (fseeko(file, 32, SEEK_SET) != 0) {
        fprintf(stderr, "Failed to seek: %s\n", errorText(file));
        close();
        return -1;
    }
    return 0;
}

int IvfReader::readHeader(uint32_t& size, int64_t* offset, uint64_t& timestamp) {
    if (!file)
        return -1;
    const int64_t position = ftello(file);
    if (offset)
        *offset = position;
    uint8_t bytes[8];
    if (fread(bytes, 4, 1, file) != 1)
        return -1;
    size = readLe32(bytes);
    if (fread(bytes, 8, 1, file) != 1)
        return -1;
    if (broken)
        timestamp = position <= 32 ? 0 : lastTimestamp + step;
    else
        timestamp = readLe64(bytes);
    return 0;
}

int IvfReader::readFrame(Dav1dData& data) {
    if (!file)
        return -1;
    // A frame that cannot be read leaves the file at its header, so that a later seek still
    // walks whole frames.
    const int64_t start = ftello(file);
    const auto fail = [&] {
        fseeko(file, start, SEEK_SET);
        return -1;
    };
    uint32_t size = 0;
    int64_t offset = 0;
    uint64_t timestamp = 0;
    if (readHeader(size, &offset, timestamp) != 0)
        return fail();
    // The bytes left after this frame's 12-byte header.
    const int64_t left = fileSize - offset - 12;
    if (int64_t(size) > left) {
        fprintf(stderr,
                "Failed to read frame data: %s: frame at offset %lld holds %u bytes, "
                "the file only %lld more\n",
                path.c_str(), (long long)offset, size, (long long)(left < 0 ? 0 : left));
        return fail();
    }
    data = Dav1dData{};
    if (size > 0) {
        // An empty frame comes back as an empty buffer, which the decoder takes as the end.
        uint8_t* bytes = dav1d_data_create(&data, size);
        if (!bytes)
            return fail();
        errno = 0;
        if (fread(bytes, size, 1, file) != 1) {
            fprintf(stderr, "Failed to read frame data: %s\n", errorText(file));
            dav1d_data_unref(&data);
            return fail();
        }
    }
    // dav1d passes these metadata on to the pictures decoded from this data.
    data.m.offset = size_t(offset);
    data.m.timestamp = int64_t(timestamp);
    // Broken mode derives the next frame's timestamp from this one.
    lastTimestamp = timestamp;
    return 0;
}

int IvfReader::seek(double seconds) {
    if (!file)
        return -1;
    // Converts seconds to timestamp units: 2.0 s at a timebase of 30 is 60.
    const uint64_t target = toTimestamp(seconds * timebase);
    const Position start = tell();
    // Timestamps never decrease (broken ones are replaced by increasing ones), so the frame
    // sought lies after the last indexed frame before the target.
    auto from = std::partition_point(checkpoints.begin(), checkpoints.end(),
                                     [&](const Checkpoint& c) { return c.timestamp < target; });
    // Steps back to the last checkpoint below the target; with checkpoints at 0, 32 and 64 and a
    // target of 70, partition_point lands at the end and this picks 64.
    if (from != checkpoints.begin())
        --from;
    errno = 0;
    // The checkpoints are empty only when no file was opened.
    bool ok = from != checkpoints.end() && fseeko(file, from->offset, SEEK_SET) == 0;
    if (ok)
        lastTimestamp = from->previous;
    uint32_t size = 0;
    uint64_t timestamp = 0;
    while (ok && readHeader(size, nullptr, timestamp) == 0) {
        // Moves back over the 12 header bytes just read so readFrame starts at this frame.
        if (timestamp >= target) {
            if (fseeko(file, -12, SEEK_CUR) == 0)
                return 0;
            break;
        }
        ok = fseeko(file, size, SEEK_CUR) == 0;
        // Updated after each skipped frame so the next broken-mode timestamp adds step to it.
        lastTimestamp = timestamp;
    }
    fprintf(stderr, "Failed to seek: %s\n", errorText(file));
    // Reaching the end with no frame at the target also lands here and returns to the start
    // position.
    restore(start);
    return -1;
}

uint64_t IvfReader::countFramesBefore(double seconds, uint64_t limit) {
    const uint64_t target = toTimestamp(seconds * timebase);
    const Position start = tell();
    uint64_t count = 0;
    uint32_t size = 0;
    uint64_t timestamp = 0;
    // The limit is tested first, so no header beyond it is read; with no file open readHeader
    // fails and the count is 0.
    while (count < limit && readHeader(size, nullptr, timestamp) == 0 && timestamp < target &&
           fseeko(file, size, SEEK_CUR) == 0) {
        lastTimestamp = timestamp;
        ++count;
    }
    restore(start);
    return count;
}

IvfReader::Position IvfReader::tell() const {
    // A reader with no file reports the first-frame position.
    return Position{file ? int64_t(ftello(file)) : 32, lastTimestamp};
}

int IvfReader::restore(const Position& position) {
    if (!file || fseeko(file, position.offset, SEEK_SET) != 0)
        return -1;
    lastTimestamp = position.lastTimestamp;
    return 0;
}
