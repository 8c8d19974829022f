#include "platform/music/Music.h"

#include "platform/music/SoundFile.h"
#include "platform/music/Spectrum.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace music {
namespace {

using Clock = std::chrono::steady_clock;

struct StreamState {
    DecodedSound sound;
    bool decode = false;
    bool playing = false;
    // Next frame to read: handed to the device, or decoded; fractional while resampling.
    double cursor = 0.0;
    // The heard position was anchorFrames at anchorTime and moves on in real time from there.
    double anchorFrames = 0.0;
    Clock::time_point anchorTime;
};

struct Layer {
    // Guards everything below: the device callback runs on SDL's audio thread.
    std::mutex mutex;
    bool initialised = false;
    SDL_AudioDeviceID device = 0; // 0: the silent output
    int deviceRate = 0;
    Stream nextHandle = 1;
    std::map<Stream, StreamState> streams;
    // The device callback's mixing buffer, kept so the audio thread does not allocate per call.
    std::vector<int> mix;
};

// The layer outlives every static: the music player global frees it from its destructor, which
// runs after function-local statics built later are gone. The union keeps ~Layer from running.
Layer& layer() {
    union Storage {
        Layer value;
        Storage() : value() {}
        ~Storage() {}
    };
    static Storage storage;
    return storage.value;
}

StreamState* find(Stream handle) {
    auto& l = layer();
    auto it = l.streams.find(handle);
    return it == l.streams.end() ? nullptr : &it->second;
}

void anchor(StreamState& s, double frames) {
    s.cursor = frames;
    s.anchorFrames = frames;
    s.anchorTime = Clock::now();
}

// The frame being heard. A playing stream runs on the steady clock from its anchor; with a
// device it never runs ahead of what was handed to it. Reaching the end stops the stream.
double heardFrames(StreamState& s) {
    if (!s.playing)
        return s.cursor;
    const double total = static_cast<double>(s.sound.frames());
    const std::chrono::duration<double> elapsed = Clock::now() - s.anchorTime;
    double frames = s.anchorFrames + elapsed.count() * s.sound.rate;
    const double limit = layer().device ? std::min(s.cursor, total) : total;
    frames = std::clamp(frames, std::min(s.anchorFrames, limit), limit);
    if (frames >= total) {
        s.playing = false;
        s.cursor = total;
    }
    return frames;
}

std::uint64_t toBytes(double frames) {
    return static_cast<std::uint64_t>(frames) * 4;
}

// Mixes every playing stream into the device buffer, resampling linearly to the device rate.
void SDLCALL fillDevice(void*, Uint8* out, int length) {
    auto& l = layer();
    std::lock_guard lock(l.mutex);
    const int frames = length / 4;
    std::vector<int>& mix = l.mix;
    mix.assign(static_cast<size_t>(frames) * 2, 0);
    const auto now = Clock::now();
    for (auto& [handle, s] : l.streams) {
        if (!s.playing || s.decode)
            continue;
        const auto total = s.sound.frames();
        const double step = static_cast<double>(s.sound.rate) / l.deviceRate;
        s.anchorFrames = s.cursor;
        s.anchorTime = now;
        for (int i = 0; i < frames && s.cursor < static_cast<double>(total); ++i) {
            const auto at = static_cast<std::uint64_t>(s.cursor);
            const double frac = s.cursor - static_cast<double>(at);
            const auto next = std::min(at + 1, total - 1);
            for (int c = 0; c < 2; ++c) {
                const double a = s.sound.samples[at * 2 + c];
                const double b = s.sound.samples[next * 2 + c];
                mix[static_cast<size_t>(i) * 2 + c] += static_cast<int>(a + (b - a) * frac);
            }
            s.cursor += step;
        }
        s.cursor = std::min(s.cursor, static_cast<double>(total));
    }
    auto* samples = reinterpret_cast<Sint16*>(out);
    for (size_t i = 0; i < mix.size(); ++i)
        samples[i] = static_cast<Sint16>(std::clamp(mix[i], -32768, 32767));
    std::memset(out + mix.size() * 2, 0, static_cast<size_t>(length) - mix.size() * 2);
}

// The default device, or 0 when the machine has none.
SDL_AudioDeviceID openDevice(int frequency) {
    // SDL would otherwise take SIGINT and SIGTERM for a quit event nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    // No enumerated device: opening the default one would only fail (noisily, with ALSA).
    if (SDL_GetNumAudioDevices(0) == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = frequency;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = fillDevice;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device;
}

} // namespace

std::uint32_t getVersion() {
    return 0x02040000;
}

bool init(int device, int frequency) {
    auto& l = layer();
    {
        std::lock_guard lock(l.mutex);
        if (l.initialised || frequency <= 0 ||
            (device != kDefaultDevice && device != kNoSoundDevice))
            return false;
    }
    // Opened outside the lock: the device's callback takes it.
    const SDL_AudioDeviceID opened = device == kDefaultDevice ? openDevice(frequency) : 0;
    if (device == kDefaultDevice && opened == 0) {
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "no audio output device: music plays silently\n");
        told = true;
    }
    {
        std::lock_guard lock(l.mutex);
        l.initialised = true;
        l.device = opened;
        l.deviceRate = frequency;
    }
    if (opened)
        SDL_PauseAudioDevice(opened, 0);
    return true;
}

bool loadPlugin(const std::string& name) {
    return name == "opus" && opusDecoderAvailable();
}

bool free() {
    auto& l = layer();
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard lock(l.mutex);
        if (!l.initialised)
            return false;
        device = l.device;
        l.device = 0;
    }
    // Closing waits for the callback, which takes the lock: close outside it.
    if (device) {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::lock_guard lock(l.mutex);
    l.streams.clear();
    l.initialised = false;
    return true;
}

Stream streamCreateFile(const std::string& path, std::uint32_t flags) {
    {
        std::lock_guard lock(layer().mutex);
        if (!layer().initialised)
            return 0;
    }
    // Decoded outside the lock so that playing streams go on meanwhile.
    StreamState state;
    if (!decodeSoundFile(path, state.sound))
        return 0;
    state.decode = (flags & kStreamDecode) != 0;
    auto& l = layer();
    std::lock_guard lock(l.mutex);
    if (!l.initialised)
        return 0;
    const Stream handle = l.nextHandle++;
    l.streams.emplace(handle, std::move(state));
    return handle;
}

bool streamFree(Stream stream) {
    std::lock_guard lock(layer().mutex);
    return layer().streams.erase(stream) > 0;
}

bool play(Stream stream, bool restart) {
    std::lock_guard lock(layer().mutex);
    StreamState* s = find(stream);
    if (!s || s->decode)
        return false;
    if (restart)
        anchor(*s, 0.0);
    else if (!s->playing)
        anchor(*s, s->cursor);
    s->playing = true;
    return true;
}

bool pause(Stream stream) {
    std::lock_guard lock(layer().mutex);
    StreamState* s = find(stream);
    if (!s || s->decode || !s->playing)
        return false;
    // Resume from what was heard, not from what the device has buffered ahead.
    const double heard = heardFrames(*s);
    s->playing = false;
    s->cursor = heard;
    return true;
}

bool stop(Stream stream) {
    std::lock_guard lock(layer().mutex);
    StreamState* s = find(stream);
    if (!s)
        return false;
    const double heard = heardFrames(*s);
    s->playing = false;
    s->cursor = heard;
    return true;
}

bool isActive(Stream stream) {
    std::lock_guard lock(layer().mutex);
    StreamState* s = find(stream);
    if (!s)
        return false;
    heardFrames(*s);
    return s->playing;
}

std::uint64_t getPosition(Stream stream, std::uint32_t) {
    std::lock_guard lock(layer().mutex);
    StreamState* s = find(stream);
    return s ? toBytes(heardFrames(*s)) : kNoPosition;
}

std::uint64_t getLength(Stream stream, std::uint32_t) {
    std::lock_guard lock(layer().mutex);
    StreamState* s = find(stream);
    return s ? s->sound.frames() * 4 : kNoPosition;
}

bool setPosition(Stream stream, std::uint64_t bytes, std::uint32_t) {
    std::lock_guard lock(layer().mutex);
    StreamState* s = find(stream);
    if (!s || bytes / 4 > s->sound.frames())
        return false;
    anchor(*s, static_cast<double>(bytes / 4));
    return true;
}

double bytesToSeconds(Stream stream, std::uint64_t bytes) {
    std::lock_guard lock(layer().mutex);
    StreamState* s = find(stream);
    if (!s)
        return -1.0;
    return static_cast<double>(bytes / 4) / s->sound.rate;
}

std::uint64_t secondsToBytes(Stream stream, double seconds) {
    std::lock_guard lock(layer().mutex);
    StreamState* s = find(stream);
    if (!s)
        return kNoPosition;
    const double frames = std::floor(seconds * s->sound.rate);
    // NaN and negative times are the start; the conversion below would be undefined.
    if (!(frames > 0.0))
        return 0;
    if (frames >= static_cast<double>(kNoPosition / 4))
        return kNoPosition / 4 * 4;
    return static_cast<std::uint64_t>(frames) * 4;
}

int getData(Stream stream, void* buffer, std::uint32_t request) {
    std::lock_guard lock(layer().mutex);
    StreamState* s = find(stream);
    if (!s || !buffer)
        return -1;
    const std::uint64_t total = s->sound.frames();
    const auto start = static_cast<std::uint64_t>(heardFrames(*s));
    if (s->decode && start >= total)
        return -1;
    const auto& samples = s->sound.samples;
    if (request & 0x80000000u) {
        const std::uint32_t sizeIndex = request & ~(0x80000000u | kDataFloat);
        if (sizeIndex > 6)
            return -1;
        const std::uint64_t n = 256u << sizeIndex;
        std::vector<float> mono(n, 0.0f);
        for (std::uint64_t i = 0; i < n && start + i < total; ++i) {
            const auto at = (start + i) * 2;
            mono[i] = (samples[at] + samples[at + 1]) / 65536.0f;
        }
        if (s->decode)
            s->cursor = static_cast<double>(std::min(total, start + n));
        const std::vector<float> magnitudes = spectrumMagnitudes(mono);
        std::memcpy(buffer, magnitudes.data(), magnitudes.size() * sizeof(float));
        return static_cast<int>(magnitudes.size() * sizeof(float));
    }
    // Samples come as 16-bit only; any other flag is a request this layer does not serve.
    if (request & 0xc0000000u)
        return -1;
    const std::uint64_t wanted = request / 4;
    const std::uint64_t frames = start < total ? std::min(wanted, total - start) : 0;
    if (frames > 0)
        std::memcpy(buffer, samples.data() + start * 2, frames * 4);
    if (s->decode)
        s->cursor = static_cast<double>(start + frames);
    return static_cast<int>(frames * 4);
}

bool getInfo(Stream stream, StreamInfo& info) {
    std::lock_guard lock(layer().mutex);
    StreamState* s = find(stream);
    if (!s)
        return false;
    info.frequency = s->sound.rate;
    info.channels = 2;
    info.originalChannels = s->sound.fileChannels;
    info.bitsPerSample = 16;
    return true;
}

} // namespace music
