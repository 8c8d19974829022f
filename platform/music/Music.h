#pragma once

#include <cstdint>
#include <string>

// The music layer: decodes sound files, plays them on the default output and hands out their
// samples and spectra. Every stream is 16-bit interleaved stereo at the file's own rate,
// whatever the file holds, so one frame is 4 bytes and positions in bytes are frames * 4.
// Without an audio device the output is silent and keeps real time on a steady clock.
namespace music {

// A stream handle; 0 is no stream. Handles are never reused within a process.
using Stream = std::uint32_t;

// Version of this interface: major in bits 24-31, minor in bits 16-23.
std::uint32_t getVersion();

// device: kDefaultDevice for the default output, kNoSoundDevice for the silent one.
constexpr int kDefaultDevice = -1;
constexpr int kNoSoundDevice = 0;
// false when already initialised or for an unknown device; the default device falls back to
// the silent output when the machine has none.
bool init(int device, int frequency);
// true when the named decoder ("opus") is available.
bool loadPlugin(const std::string& name);
// Frees every stream and closes the output; false when not initialised.
bool free();

// Stream flags.
constexpr std::uint32_t kStreamPrescan = 0x20000; // accepted; files are always read whole
constexpr std::uint32_t kStreamDecode = 0x200000; // decode only: no playback, getData advances

// 0 when the layer is not initialised or the file cannot be decoded.
Stream streamCreateFile(const std::string& path, std::uint32_t flags);
bool streamFree(Stream stream);

// restart plays from the start; otherwise a paused or stopped stream resumes. false for a
// decode stream.
bool play(Stream stream, bool restart);
// false when the stream is not playing.
bool pause(Stream stream);
bool stop(Stream stream);
bool isActive(Stream stream);

// Position modes.
constexpr std::uint32_t kPosByte = 0;
constexpr std::uint32_t kPosScan = 0x40000000; // accepted; seeking is always exact
constexpr std::uint64_t kNoPosition = UINT64_MAX;

// Byte position of what is heard (of the next frame to decode for a decode stream), or
// kNoPosition without a stream.
std::uint64_t getPosition(Stream stream, std::uint32_t mode);
// Length of the stream in bytes, or kNoPosition without a stream.
std::uint64_t getLength(Stream stream, std::uint32_t mode);
// false beyond the end of the stream.
bool setPosition(Stream stream, std::uint64_t bytes, std::uint32_t mode);
// Negative without a stream.
double bytesToSeconds(Stream stream, std::uint64_t bytes);
// Whole frames, in bytes; negative times give 0. kNoPosition without a stream.
std::uint64_t secondsToBytes(Stream stream, double seconds);

// getData requests: a byte count, or an FFT size (with kDataFloat, which is implied).
constexpr std::uint32_t kDataFloat = 0x40000000;
constexpr std::uint32_t kDataFFT256 = 0x80000000;
constexpr std::uint32_t kDataFFT512 = 0x80000001;
constexpr std::uint32_t kDataFFT1024 = 0x80000002;
constexpr std::uint32_t kDataFFT2048 = 0x80000003;
constexpr std::uint32_t kDataFFT4096 = 0x80000004;
constexpr std::uint32_t kDataFFT8192 = 0x80000005;
constexpr std::uint32_t kDataFFT16384 = 0x80000006;

// A byte count fills buffer with that many bytes (rounded down to whole frames) of samples at
// the position; an FFT request of size N fills N / 2 floats of magnitudes (0 to about 1) of N
// frames at the position, mixed to mono and Hann-windowed. A decode stream moves on by the
// frames read. Returns the bytes written, or -1 without a stream, for a bad request or at the
// end of a decode stream.
int getData(Stream stream, void* buffer, std::uint32_t request);

struct StreamInfo {
    int frequency = 0;        // sample rate of the file, in Hz
    int channels = 0;         // always 2: samples are delivered as stereo
    int originalChannels = 0; // channels of the file
    int bitsPerSample = 0;    // always 16
};
bool getInfo(Stream stream, StreamInfo& info);

} // namespace music
