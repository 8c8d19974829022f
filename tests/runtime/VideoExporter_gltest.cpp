/*
 * Checks what VideoExporter writes for an encoder, reading the file as an AVI stream when the
 * encoder passes that stream through: a 348-byte header, then for each frame a "00db" picture
 * chunk and a "01wb" sound chunk, each with an 8-byte header of tag and little-endian size.
 * Pictures are read from the bound read framebuffer as tight BGR rows with the bottom row first,
 * and sound is 16-bit stereo taken from the player for each frame, or silence without one. Further
 * tests run a real encoder when one is installed and check the soundtrack's level through a
 * decoded Vorbis file.
 */
#include "runtime/VideoExporter.h"

#include "runtime/BASSPlayer.h"
#include "runtime/MusicPlayer.h"
#include "tests/runtime/PlayerFiles.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>

namespace {

using testsupport::slurp;
using testsupport::TempDir;
using testsupport::writeCopyEncoder;

// Builds the value from the highest byte down: bytes 01 02 00 00 give 0x0201 = 513. The caller
// keeps at + 4 within the string.
std::uint32_t le32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
    }
    return v;
}

// A decode-mode soundtrack: a 440 Hz tone, counting the frames asked for.
struct ToneMusic : MusicPlayer {
    // Each call gives the requested number of frames from the running position, the same sample on
    // both channels at 8000 of 32767, and records the request size.
    int rate = 44100;
    long position = 0;
    std::vector<int> requests;
    std::vector<short> getData(int frames) override {
        requests.push_back(frames);
        std::vector<short> samples;
        for (int i = 0; i < frames; ++i, ++position) {
            const auto v = static_cast<short>(8000 * std::sin(2 * M_PI * 440 * position / rate));
            samples.push_back(v);
            samples.push_back(v);
        }
        return samples;
    }
};

// A colour render target of the given size filled with a pattern that differs per pixel and
// row, bound for reading.
class PatternTarget {
public:
    // Channel values wrap modulo 256 through the casts, so the pattern repeats across wide
    // targets; the test widths keep it distinct enough to catch shifted rows.
    PatternTarget(int width, int height) {
        glCreateTextures(GL_TEXTURE_2D, 1, &texture);
        glTextureStorage2D(texture, 1, GL_RGBA8, width, height);
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                rgba.insert(rgba.end(), {red(x, y), green(x, y), blue(x, y), 255});
            }
        }
        // Rows of 4-byte pixels need no padding, but the upload sets alignment 1 and then puts
        // back 4, the GL default, so later tests start from it.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTextureSubImage2D(texture, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                            rgba.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glCreateFramebuffers(1, &framebuffer);
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
        // Left bound for reading, since the exporter reads the picture from the read framebuffer.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    }
    // Unbinds before deleting so no later test reads from a deleted framebuffer.
    ~PatternTarget() {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
    static std::uint8_t red(int x, int) { return static_cast<std::uint8_t>(x * 3); }
    static std::uint8_t green(int, int y) { return static_cast<std::uint8_t>(y * 7); }
    static std::uint8_t blue(int x, int y) { return static_cast<std::uint8_t>(x + 2 * y + 1); }

private:
    GLuint texture = 0;
    GLuint framebuffer = 0;
};

// Collects everything the command prints; if popen fails the result is empty and the exit status
// from pclose is dropped.
std::string run(const std::string& command) {
    std::string output;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) {
            output += buffer;
        }
        pclose(p);
    }
    return output;
}

} // namespace

using VideoExporterGl = GlTest;

// 65 × 3 = 195 bytes a row: not a multiple of 4, so a read-back padded to 4 would shift rows.
TEST_F(VideoExporterGl, FramesAreTightBgrRowsBottomUpWithTheirSound) {
    // The texture is RGBA8 but the stream carries 3 bytes a pixel, so each row is 195 bytes.
    const int width = 65, height = 36;
    TempDir dir;
    const std::string out = dir.file("out.avi");
    ToneMusic tone;
    MusicPlayer silent; // no stream: getData gives nothing
    {
        PatternTarget target(width, height);
        VideoExporter exporter;
        ASSERT_TRUE(exporter.open(writeCopyEncoder(dir).c_str(), "", out.c_str(), true, width,
                                  height, 60, 44100));
        // Three frames: with the tone, with a player without a stream, and with no player; each
        // returns 0.
        EXPECT_EQ(exporter.writeFrame(&tone), 0);
        EXPECT_EQ(exporter.writeFrame(&silent), 0);
        EXPECT_EQ(exporter.writeFrame(nullptr), 0);
        // The exporter changes the pack alignment to read tight rows and must put back the
        // caller's value.
        GLint alignment = 0;
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 4) << "pack alignment not restored";
        exporter.close();
    }
    // Only the tone is asked for sound, once, for 44100 / 60 = 735 frames.
    EXPECT_EQ(tone.requests, std::vector<int>{735});

    const std::string b = slurp(out);
    const std::size_t frameBytes = width * height * 3, soundBytes = 735 * 4;
    // 65 × 36 × 3 = 7020 picture bytes and 735 × 2 channels × 2 bytes = 2940 sound bytes, each
    // after an 8-byte chunk header.
    ASSERT_EQ(b.size(), 348 + 3 * (8 + frameBytes + 8 + soundBytes));
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const std::size_t at = 348 + f * (16 + frameBytes + soundBytes);
        EXPECT_EQ(b.substr(at, 4), "00db");
        EXPECT_EQ(le32(b, at + 4), frameBytes);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Rows in the file run from GL's y = 0, the bottom row, upward, with each pixel
                // stored blue, green, red.
                const std::size_t p = at + 8 + (y * width + x) * 3;
                wrong += static_cast<std::uint8_t>(b[p]) != PatternTarget::blue(x, y) ||
                         static_cast<std::uint8_t>(b[p + 1]) != PatternTarget::green(x, y) ||
                         static_cast<std::uint8_t>(b[p + 2]) != PatternTarget::red(x, y);
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels out of place";
        const std::size_t sound = at + 8 + frameBytes;
        EXPECT_EQ(b.substr(sound, 4), "01wb");
        EXPECT_EQ(le32(b, sound + 4), soundBytes);
        const std::string data = b.substr(sound + 8, soundBytes);
        // Only frame 0 has the tone; the other two must be whole chunks of zeros, not shorter
        // ones.
        if (f == 0) {
            EXPECT_NE(data, std::string(soundBytes, '\0')) << "tone missing";
        } else {
            EXPECT_EQ(data, std::string(soundBytes, '\0')) << "without music: silence";
        }
    }
}

// A soundtrack whose every sample is the number of the frame it was asked for.
struct NumberedMusic : MusicPlayer {
    // Each request returns frames × 2 samples all holding the number of the request, so every
    // sound chunk shows which request it came from.
    short next = 0;
    std::vector<short> getData(int frames) override {
        return std::vector<short>(static_cast<std::size_t>(frames) * 2, next++);
    }
};

// Frames leave a frame or more after writeFrame: more frames than are ever in flight, each with
// its own picture, must all reach the stream in order, each with the sound taken with it, and
// the caller's pack state must be kept.
TEST_F(VideoExporterGl, EveryFrameReachesTheStreamInOrderWithItsOwnSound) {
    const int width = 7, height = 5, frames = 8; // 7 × 3 = 21 bytes a row
    TempDir dir;
    const std::string out = dir.file("out.avi");
    NumberedMusic music;
    GLuint texture = 0, framebuffer = 0, callerBuffer = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, width, height);
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
    glCreateBuffers(1, &callerBuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, callerBuffer);
    // A caller's pack buffer and alignment other than the exporter's, to check both are restored
    // after close.
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    {
        VideoExporter exporter;
        ASSERT_TRUE(exporter.open(writeCopyEncoder(dir).c_str(), "", out.c_str(), true, width,
                                  height, 30, 44100));
        for (int f = 0; f < frames; ++f) {
            // Channels f, 100 + f and 200 − f over 255 each land on one exact byte value, so each
            // frame's picture names its frame.
            const float colour[4] = {f / 255.0f, (100 + f) / 255.0f, (200 - f) / 255.0f, 1.0f};
            glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, colour);
            // Bound again on each frame, since the exporter's reading may change the read
            // framebuffer binding.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
            exporter.writeFrame(&music);
            // The next frame is drawn over the same target while this one is in flight.
        }
        exporter.close();
    }
    GLint alignment = 0, packBuffer = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    EXPECT_EQ(alignment, 2);
    EXPECT_EQ(packBuffer, static_cast<GLint>(callerBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteBuffers(1, &callerBuffer);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);

    const std::string b = slurp(out);
    // 44100 / 30 = 1470 sound frames a picture; 35 × 3 = 105 picture bytes with no row padding.
    const std::size_t frameBytes = width * height * 3, soundBytes = 1470 * 4;
    ASSERT_EQ(b.size(), 348 + frames * (16 + frameBytes + soundBytes));
    for (int f = 0; f < frames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const std::size_t at = 348 + f * (16 + frameBytes + soundBytes);
        ASSERT_EQ(b.substr(at, 4), "00db");
        std::string expected;
        for (int p = 0; p < width * height; ++p) {
            // The clear colour in stream order: blue 200 − f, green 100 + f, red f.
            expected +=
                {static_cast<char>(200 - f), static_cast<char>(100 + f), static_cast<char>(f)};
        }
        EXPECT_EQ(b.substr(at + 8, frameBytes), expected);
        const std::size_t sound = at + 8 + frameBytes;
        ASSERT_EQ(b.substr(sound, 4), "01wb");
        EXPECT_EQ(le32(b, sound + 4), soundBytes);
        const std::string data = b.substr(sound + 8, soundBytes);
        const auto samples = reinterpret_cast<const short*>(data.data());
        // All samples of frame f's chunk equal f: frame f carries the sound of the f-th request.
        EXPECT_EQ(std::count(samples, samples + soundBytes / 2, static_cast<short>(f)),
                  static_cast<long>(soundBytes / 2));
    }
}

TEST_F(VideoExporterGl, RealEncoderReadsFramesAndSound) {
    // Skipped rather than failed where ffmpeg or ffprobe is missing.
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const int width = 64, height = 36, frames = 5;
    TempDir dir;
    const std::string out = dir.file("out.mkv");
    ToneMusic tone;
    {
        PatternTarget target(width, height);
        VideoExporter exporter;
        // FFV1 video and 16-bit PCM sound keep the content exact, so decoded pixels can be
        // compared byte for byte.
        ASSERT_TRUE(exporter.open("ffmpeg", "-loglevel error -c:v ffv1 -c:a pcm_s16le", out.c_str(),
                                  true, width, height, 30, 44100));
        for (int i = 0; i < frames; ++i) {
            exporter.writeFrame(&tone);
        }
        exporter.close();
    }
    ASSERT_TRUE(std::filesystem::exists(out));
    const std::string probe = "ffprobe -v error -count_frames -show_entries "
                              "stream=codec_type,width,height,nb_read_frames,sample_rate,channels "
                              "-of default=noprint_wrappers=1 " +
                              out;
    const std::string info = run(probe);
    EXPECT_NE(info.find("codec_type=video"), std::string::npos) << info;
    // ffprobe prints width and height on adjacent lines, so both are matched at once.
    EXPECT_NE(info.find("width=64\nheight=36"), std::string::npos) << info;
    EXPECT_NE(info.find("nb_read_frames=5"), std::string::npos) << info;
    EXPECT_NE(info.find("codec_type=audio"), std::string::npos) << info;
    EXPECT_NE(info.find("sample_rate=44100"), std::string::npos) << info;
    EXPECT_NE(info.find("channels=2"), std::string::npos) << info;

    // Decoded pictures are upright: the first row out is the target's top row.
    const std::string raw = dir.file("frame.rgb");
    // Decodes only the first picture as raw RGB, 64 × 36 × 3 bytes, top row first.
    run("ffmpeg -loglevel error -i " + out + " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + raw);
    const std::string rgb = slurp(raw);
    ASSERT_EQ(rgb.size(), std::size_t(width * height * 3));
    // The first decoded row must be the target's top row, y = height − 1: the encoder is given the
    // bottom-up rows the right way up.
    for (int x : {0, 1, 63}) {
        const int y = height - 1;
        const std::size_t p = x * 3;
        EXPECT_EQ(static_cast<std::uint8_t>(rgb[p]), PatternTarget::red(x, y)) << x;
        EXPECT_EQ(static_cast<std::uint8_t>(rgb[p + 1]), PatternTarget::green(x, y)) << x;
        EXPECT_EQ(static_cast<std::uint8_t>(rgb[p + 2]), PatternTarget::blue(x, y)) << x;
    }
}

// The soundtrack leaves the export at its own level: a Vorbis file 20 dB below full scale is
// neither normalised to full scale nor clipped on its way into the stream.
TEST_F(VideoExporterGl, QuietSoundtrackIsExportedAtItsOwnLevel) {
    // 30 frames at 30 fps make one second, 1600 sound frames a picture at 48000 Hz.
    constexpr int rate = 48000, fps = 30, frames = 30;
    TempDir dir;
    const std::string ogg = dir.file("quiet.ogg");
    double sourcePeak = 0, sourceSquares = 0;
    {
        std::vector<float> source;
        // A 440 Hz tone at 0.1 of full scale, 20 dB down, on both channels; peak and sum of
        // squares are kept in 16-bit units, a peak near 3277.
        for (int i = 0; i < rate; ++i) {
            const double v = 0.1 * std::sin(2 * std::numbers::pi * 440 * i / rate);
            source.insert(source.end(), 2, static_cast<float>(v));
            sourcePeak = std::max(sourcePeak, std::abs(v) * 32768);
            sourceSquares += 2 * (v * 32768) * (v * 32768);
        }
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 2;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* file = sf_open(ogg.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        sf_writef_float(file, source.data(), rate);
        sf_close(file);
    }
    // For this sine the RMS comes near 3277 / √2 ≈ 2317.
    const double sourceRms = std::sqrt(sourceSquares / (2.0 * rate));

    // Names no existing driver, so the player runs on the silent output.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    BASSPlayer player;
    ASSERT_TRUE(player.init());
    ASSERT_TRUE(player.load(ogg, true));
    const std::string out = dir.file("out.avi");
    {
        PatternTarget target(8, 8);
        VideoExporter exporter;
        ASSERT_TRUE(exporter.open(writeCopyEncoder(dir).c_str(), "", out.c_str(), true, 8, 8, fps,
                                  player.getSampleRate()));
        for (int f = 0; f < frames; ++f) {
            exporter.writeFrame(&player);
        }
        exporter.close();
    }
    player.shutdown();

    const std::string b = slurp(out);
    double peak = 0, squares = 0;
    std::size_t count = 0;
    // Walks the chunks from the header's end by their sizes and takes only the sound chunks.
    for (std::size_t at = 348; at + 8 <= b.size(); at += 8 + le32(b, at + 4)) {
        if (b.substr(at, 4) != "01wb") {
            continue;
        }
        const std::size_t n = le32(b, at + 4) / 2;
        ASSERT_LE(at + 8 + n * 2, b.size());
        for (std::size_t i = 0; i < n; ++i) {
            // Joins the low and high bytes of each little-endian sample.
            const auto v =
                static_cast<std::int16_t>(static_cast<std::uint8_t>(b[at + 8 + 2 * i]) |
                                          static_cast<std::uint8_t>(b[at + 9 + 2 * i]) << 8);
            peak = std::max(peak, std::abs(double(v)));
            squares += double(v) * v;
        }
        count += n;
    }
    // 2 × 48000 samples: one second of both channels.
    ASSERT_EQ(count, std::size_t(2 * rate)) << "one second of stereo sound";
    const double rms = std::sqrt(squares / double(count));
    // Vorbis is lossy, so a tolerance is kept; a soundtrack normalised to full scale would show
    // about +20 dB and a clipped one a flattened peak.
    EXPECT_NEAR(20 * std::log10(peak / sourcePeak), 0.0, 0.5) << peak << " vs " << sourcePeak;
    EXPECT_NEAR(20 * std::log10(rms / sourceRms), 0.0, 0.2) << rms << " vs " << sourceRms;
}
