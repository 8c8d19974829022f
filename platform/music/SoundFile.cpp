#include "platform/music/SoundFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace music {
namespace {

// A sample of [-1, 1) to 16 bits, rounded and clipped: a float file over full scale clips
// instead of wrapping around.
short toInt16(float value) {
    const float scaled = std::nearbyint(value * 32768.0f);
    if (std::isnan(scaled))
        return 0;
    return static_cast<short>(std::clamp(scaled, -32768.0f, 32767.0f));
}

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

} // namespace

bool decodeSoundFile(const std::string& path, DecodedSound& out) {
    SF_INFO info{};
    SndFilePtr file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file || info.channels <= 0 || info.samplerate <= 0)
        return false;
    // Read as normalised floats and converted here, so every file plays at its own level:
    // 16-bit PCM comes back unchanged, and float-coded files (Vorbis, Opus, MP3, float WAV)
    // are neither rescaled to full scale nor wrapped when they go over it.
    sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    const int channels = info.channels;
    constexpr sf_count_t kChunk = 4096;
    try {
        std::vector<float> chunk(static_cast<size_t>(kChunk * channels));
        DecodedSound sound;
        sound.rate = info.samplerate;
        sound.fileChannels = channels;
        if (info.frames > 0 && info.frames < (sf_count_t{1} << 32))
            sound.samples.reserve(static_cast<size_t>(info.frames) * 2);
        // The frame count in the header is not trusted (MP3, damaged files): read to the end.
        for (;;) {
            const sf_count_t got = sf_readf_float(file.get(), chunk.data(), kChunk);
            if (got <= 0)
                break;
            for (sf_count_t i = 0; i < got; ++i) {
                const float* frame = &chunk[static_cast<size_t>(i * channels)];
                // Mono goes to both sides; of more channels the front left and right are kept.
                sound.samples.push_back(toInt16(frame[0]));
                sound.samples.push_back(toInt16(channels > 1 ? frame[1] : frame[0]));
            }
        }
        out = std::move(sound);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool opusDecoderAvailable() {
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &count, sizeof(count));
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO format{};
        format.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &format, sizeof(format));
        if ((format.format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS)
            return true;
    }
    return false;
}

} // namespace music
