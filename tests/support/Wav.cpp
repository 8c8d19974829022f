/*
 * Writes 16-bit PCM samples as a WAV file: a 44-byte RIFF header followed by the samples, with
 * every field little-endian.
 */
#include "tests/support/Wav.h"

#include <fstream>
#include <stdexcept>

namespace testsupport {
namespace {

// Writes the low byte first, as WAV requires, whatever the host's byte order.
void put32(std::ofstream& out, std::uint32_t v) {
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.write(b, 4);
}
void put16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {char(v), char(v >> 8)};
    out.write(b, 2);
}

} // namespace

void writeWav(const std::string& path, int rate, int channels,
              const std::vector<std::int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    // Two bytes per sample, so 100 stereo frames are 200 samples and 400 bytes.
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts all bytes after this field: the 36 remaining header bytes plus the
    // data.
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, static_cast<std::uint16_t>(channels));
    put32(out, static_cast<std::uint32_t>(rate));
    // Byte rate: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
    put32(out, static_cast<std::uint32_t>(rate * channels * 2));
    put16(out, static_cast<std::uint16_t>(channels * 2));
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (std::int16_t s : samples)
        put16(out, static_cast<std::uint16_t>(s));
}

} // namespace testsupport
