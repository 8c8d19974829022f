#include "platform/music/SoundFile.h"

#include <sndfile.h>

#include <memory>
#include <new>

namespace music {
namespace {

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
    // Float files are read as full-scale 16-bit instead of clipping.
    sf_command(file.get(), SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    const int channels = info.channels;
    constexpr sf_count_t kChunk = 4096;
    try {
        std::vector<short> chunk(static_cast<size_t>(kChunk * channels));
        DecodedSound sound;
        sound.rate = info.samplerate;
        sound.fileChannels = channels;
        if (info.frames > 0 && info.frames < (sf_count_t{1} << 32))
            sound.samples.reserve(static_cast<size_t>(info.frames) * 2);
        // The frame count in the header is not trusted (MP3, damaged files): read to the end.
        for (;;) {
            const sf_count_t got = sf_readf_short(file.get(), chunk.data(), kChunk);
            if (got <= 0)
                break;
            for (sf_count_t i = 0; i < got; ++i) {
                const short* frame = &chunk[static_cast<size_t>(i * channels)];
                // Mono goes to both sides; of more channels the front left and right are kept.
                sound.samples.push_back(frame[0]);
                sound.samples.push_back(channels > 1 ? frame[1] : frame[0]);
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
