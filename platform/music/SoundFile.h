#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace music {

// A sound file decoded whole into 16-bit interleaved stereo.
struct DecodedSound {
    std::vector<std::int16_t> samples;
    int rate = 0;
    int fileChannels = 0;
    std::uint64_t frames() const { return samples.size() / 2; }
};

// false when the file cannot be opened or decoded.
bool decodeSoundFile(const std::string& path, DecodedSound& out);
bool opusDecoderAvailable();

} // namespace music
