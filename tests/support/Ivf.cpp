/*
 * Writes IVF bytes from a header and frames, and reads such a file back. The 32-byte header holds
 * the signature, version 0, header size 32, codec, width and height, rate and scale, the frame
 * count, and four unused bytes. Each frame is a 4-byte size, an 8-byte timestamp and its payload,
 * all little-endian.
 */
#include "tests/support/Ivf.h"

#include <fstream>
#include <iterator>

namespace testsupport {
namespace {

// Lowest byte first: 32 in two bytes becomes 0x20, 0x00.
void putLe(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(char(value >> (8 * i) & 0xff));
}

uint64_t getLe(const std::string& bytes, std::size_t at, int n) {
    uint64_t value = 0;
    // Builds the value from the highest byte down, the inverse of putLe.
    for (int i = n - 1; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

} // namespace

std::string ivfBytes(const std::vector<IvfFrame>& frames, const IvfHeader& header) {
    std::string out = header.signature;
    putLe(out, 0, 2);
    putLe(out, 32, 2);
    out += header.codec;
    putLe(out, uint64_t(header.width), 2);
    putLe(out, uint64_t(header.height), 2);
    putLe(out, header.rate, 4);
    putLe(out, header.scale, 4);
    putLe(out, header.count < 0 ? frames.size() : uint64_t(header.count), 4);
    putLe(out, 0, 4);
    for (const IvfFrame& f : frames) {
        // storedSize lets a test write a size that differs from the real payload.
        putLe(out, f.storedSize != UINT32_MAX ? f.storedSize : f.payload.size(), 4);
        putLe(out, f.timestamp, 8);
        out += f.payload;
    }
    return out;
}

IvfFile readIvf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    IvfFile file;
    // A file shorter than a header yields the default header and no frames.
    if (bytes.size() < 32)
        return file;
    file.header = {int(getLe(bytes, 12, 2)),
                   int(getLe(bytes, 14, 2)),
                   uint32_t(getLe(bytes, 16, 4)),
                   uint32_t(getLe(bytes, 20, 4)),
                   int64_t(getLe(bytes, 24, 4)),
                   bytes.substr(8, 4),
                   bytes.substr(0, 4)};
    // The loop stops once fewer than 12 bytes remain for a frame header. A size past the end
    // yields a payload cut short by substr, and the loop then ends.
    for (std::size_t at = 32; at + 12 <= bytes.size(); at += 12 + getLe(bytes, at, 4))
        file.frames.push_back(
            {getLe(bytes, at + 4, 8), bytes.substr(at + 12, getLe(bytes, at, 4))});
    return file;
}

} // namespace testsupport
