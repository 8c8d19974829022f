#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Writes a 16-bit PCM WAV file of interleaved samples.
void writeWav(const std::string& path, int rate, int channels,
              const std::vector<std::int16_t>& samples);

} // namespace testsupport
