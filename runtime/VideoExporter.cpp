#include "runtime/VideoExporter.h"

#include "platform/process/SplitWords.h"
#include "runtime/ImmediateQuit.h"
#include "runtime/MusicPlayer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr std::size_t headerSize = 348;
// The header goes out in three writes: main and video-stream headers, audio-stream header,
// then the opening of the movie list.
constexpr std::size_t headerPart1 = 224;
constexpr std::size_t headerPart2 = 112;
// Frames in flight: one being read back, one being written, one spare so that rendering does
// not wait on the writer's last bytes.
constexpr int ringSlots = 3;
// How often a wait for the encoder asks the quit check.
constexpr auto quitPollInterval = std::chrono::milliseconds(50);
// How long a given-up encoder's group has to end on SIGTERM before it is killed: a give-up is
// over within a second, teardown included.
constexpr auto giveUpGrace = std::chrono::milliseconds(200);
// How long an encoder that has closed its input, or made a write fail, may take to exit by
// itself, so that its own exit status says what happened.
constexpr auto exitGrace = std::chrono::seconds(1);
// How often a wait in which the stall rule applies samples the encoder group's processor time:
// each sample reads every process's /proc entry.
constexpr auto cpuSampleInterval = std::chrono::milliseconds(250);

using Header = std::array<std::uint8_t, headerSize>;

void put32(Header& h, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

void put16(Header& h, std::size_t at, std::uint16_t v) {
    h[at] = static_cast<std::uint8_t>(v);
    h[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void putId(Header& h, std::size_t at, const char* id) {
    std::memcpy(&h[at], id, 4);
}

// The AVI header: RIFF and movie-list sizes stay 0 and no index follows, since the stream is
// written once, front to back, into a pipe.
Header makeHeader(int width, int height, int fps, int sampleRate) {
    Header h{};
    const auto w = static_cast<std::uint32_t>(width);
    const auto hgt = static_cast<std::uint32_t>(height);
    const auto rate = static_cast<std::uint32_t>(sampleRate);

    putId(h, 0, "RIFF");
    putId(h, 8, "AVI ");
    putId(h, 12, "LIST");
    put32(h, 16, 316);
    putId(h, 20, "hdrl");
    putId(h, 24, "avih");
    put32(h, 28, 56);
    put32(h, 32, static_cast<std::uint32_t>(1000000 / fps));
    put32(h, 44, 0x110);
    put32(h, 56, 2);
    put32(h, 64, w);
    put32(h, 68, hgt);

    putId(h, 88, "LIST");
    put32(h, 92, 128);
    putId(h, 96, "strl");
    putId(h, 100, "strh");
    put32(h, 104, 56);
    putId(h, 108, "vids");
    putId(h, 112, "DIB ");
    put32(h, 128, 1);
    put32(h, 132, static_cast<std::uint32_t>(fps));
    put32(h, 148, 0xFFFFFFFF);
    put16(h, 160, static_cast<std::uint16_t>(width));
    put16(h, 162, static_cast<std::uint16_t>(height));
    putId(h, 164, "strf");
    put32(h, 168, 40);
    put32(h, 172, 40);
    put32(h, 176, w);
    put32(h, 180, hgt);
    put16(h, 184, 1);
    put16(h, 186, 24);
    put32(h, 192, w * hgt * 3);
    putId(h, 212, "JUNK");
    put32(h, 216, 4);

    putId(h, 224, "LIST");
    put32(h, 228, 104);
    putId(h, 232, "strl");
    putId(h, 236, "strh");
    put32(h, 240, 56);
    putId(h, 244, "auds");
    put32(h, 264, 4);
    put32(h, 268, rate * 4);
    put32(h, 284, 0xFFFFFFFF);
    put32(h, 288, 4);
    const std::uint8_t audioRect[8] = {0x6D, 0x00, 0x70, 0x00, 0x67, 0x00, 0x3B, 0x00};
    std::memcpy(&h[292], audioRect, sizeof audioRect);
    putId(h, 300, "strf");
    put32(h, 304, 16);
    put16(h, 308, 1);
    put16(h, 310, 2);
    put32(h, 312, rate);
    put32(h, 316, rate * 4);
    put16(h, 320, 4);
    put16(h, 322, 16);
    putId(h, 324, "JUNK");
    put32(h, 328, 4);

    putId(h, 336, "LIST");
    putId(h, 344, "movi");
    return h;
}

// Drops the alpha byte of each pixel. Inlined into each caller so that it is compiled for the
// caller's instruction set.
[[gnu::always_inline]] inline void packBgrLoop(const std::uint8_t* bgra, std::uint8_t* bgr,
                                               std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        bgr[3 * i] = bgra[4 * i];
        bgr[3 * i + 1] = bgra[4 * i + 1];
        bgr[3 * i + 2] = bgra[4 * i + 2];
    }
}

void packBgrPlain(const std::uint8_t* bgra, std::uint8_t* bgr, std::size_t pixels) {
    packBgrLoop(bgra, bgr, pixels);
}

// The same loop, which with SSSE3 the compiler turns into byte shuffles: about ten times the
// speed. Chosen at run time rather than through an ifunc, whose resolver runs too early for the
// sanitizers.
__attribute__((target("ssse3"))) void packBgrSsse3(const std::uint8_t* bgra, std::uint8_t* bgr,
                                                   std::size_t pixels) {
    packBgrLoop(bgra, bgr, pixels);
}

void packBgr(const std::uint8_t* bgra, std::uint8_t* bgr, std::size_t pixels) {
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    (ssse3 ? packBgrSsse3 : packBgrPlain)(bgra, bgr, pixels);
}

void say(const char* message) {
    std::fputs(message, stdout);
    std::fflush(stdout);
}

// How a process ended: "exited with code 1", "was ended by signal 9 (Killed)".
std::string describeExit(platform::ChildProcess::Exit exit) {
    if (exit.code >= 0) {
        return "exited with code " + std::to_string(exit.code);
    }
    if (exit.signal > 0) {
        return "was ended by signal " + std::to_string(exit.signal) + " (" +
               strsignal(exit.signal) + ")";
    }
    return "ended, how is not known";
}

// A time-out as a viewer reads it: "30 s", "0.5 s".
std::string seconds(std::chrono::milliseconds d) {
    char text[32];
    std::snprintf(text, sizeof text, d.count() % 1000 == 0 ? "%.0f s" : "%.1f s",
                  static_cast<double>(d.count()) / 1000.0);
    return text;
}

} // namespace

VideoExporter::~VideoExporter() {
    close();
}

bool VideoExporter::open(const char* execPath, const char* params, const char* outFile,
                         bool /*newConsole*/, int width, int height, int fps, int sampleRate) {
    close();
    this->outFile = outFile ? outFile : "";
    encoderName = execPath ? execPath : "";
    ended = End::NotStarted;
    reason.clear();
    abandoned = false;
    contextLost = false;
    framesRead = framesQueued = framesWritten = 0;
    chunkWritten = false;
    finishingSince = lastRead = lastBusy = lastCpuSample = {};
    cpuTicks = 0;
    // The frame period and the sound per frame are divided by the frame rate.
    if (fps <= 0) {
        std::printf("error: \"videoExport\".\"targetFPS\" is %d; the export needs a positive "
                    "frame rate.\n",
                    fps);
        std::fflush(stdout);
        reason = "\"videoExport\".\"targetFPS\" is " + std::to_string(fps) +
                 ", not a positive frame rate";
        return false;
    }
    // A quit that came before the export began starts no encoder.
    if (quitAsked()) {
        ended = End::NotMade;
        reason = "the export was ended at your request before its first frame";
        return false;
    }
    if (!pipe.create("us_video")) {
        reason =
            std::string("the FIFO cannot be made in the temporary folder: ") + std::strerror(errno);
        return false;
    }
    this->width = width;
    this->height = height;

    // Each script text is one argument or a list of words, never a command line for a shell.
    std::vector<std::string> args{encoderName, "-i", pipe.path()};
    for (std::string& word : platform::splitWords(params ? params : "")) {
        args.push_back(std::move(word));
    }
    args.push_back("-y");
    args.push_back(this->outFile);

    if (!encoder.start(args)) {
        reason = "the encoder \"" + encoderName + "\" cannot be started: " + std::strerror(errno);
        say("error: can not start ffmpeg.\n");
        pipe.remove();
        return false;
    }
    // Should the program be ended at once from now on, its line names the video.
    ImmediateQuit::setVideo(this->outFile);
    // An encoder that has exited will never open the FIFO. One that a quit request finds still
    // waiting to start has not touched its output, and never will.
    bool quit = false;
    if (!pipe.waitForReader(connectTimeout,
                            [&] { return encoder.poll() || (quit = quitAsked()); })) {
        if (quit) {
            endUnmade("the export was ended at your request before its first frame");
            return false;
        }
        say("error: no connection from ffmpeg.\n");
        if (encoder.isRunning()) {
            reason = "the encoder \"" + encoderName + "\" did not open its input within " +
                     seconds(connectTimeout);
        } else {
            reason = "the encoder \"" + encoderName + "\" " + describeExit(encoder.exitStatus()) +
                     " before it opened its input";
        }
        encoder.terminate();
        pipe.remove();
        ImmediateQuit::setVideo("");
        return false;
    }
    // A buffer of a frame or so lets rendering run ahead of the encoder.
    pipe.setBufferSize(0x200000);

    const Header header = makeHeader(width, height, fps, sampleRate);
    const bool written = writeBytes(pipe, header.data(), headerPart1) == 0 &&
                         writeBytes(pipe, header.data() + headerPart1, headerPart2) == 0 &&
                         writeBytes(pipe, header.data() + headerPart1 + headerPart2,
                                    headerSize - headerPart1 - headerPart2) == 0;
    if (!written) {
        say("error: ffmpeg aborted connection at the beginning.\n");
        abandon();
        reason = "the encoder \"" + encoderName + "\" " + howEncoderEnded() +
                 " before it had read the stream's header";
        close();
        return false;
    }

    frameBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    samplesPerFrame = static_cast<double>((sampleRate + fps - 1) / fps);
    sounds.assign(ringSlots, {});
    framesRead = framesQueued = framesWritten = 0;
    finishing = false;
    writeFailed = false;
    ended = End::None;
    writer = std::thread(&VideoExporter::writeFrames, this);
    return true;
}

int VideoExporter::writeFrame(MusicPlayer* music) {
    // After a failed open there is no encoder, after an ended export none that reads: the frame
    // is skipped.
    if (!pipe.isConnected() || abandoned || encoderFailed()) {
        return 0;
    }
    // Made at the first frame, where the caller's context is current (open may have none).
    if (readback.size() == 0) {
        readback.create(ringSlots, width, height);
    }
    const int slot = static_cast<int>(framesRead % ringSlots);
    if (framesRead >= ringSlots) {
        // The slot's earlier frame must be out before its buffer and sound are reused.
        if (!waitWritten(framesRead - ringSlots + 1)) {
            return 0;
        }
        readback.unmap(slot);
    }
    readback.startRead(slot);

    const auto frames = static_cast<unsigned>(samplesPerFrame);
    std::vector<short>& samples = sounds[static_cast<std::size_t>(slot)];
    samples.clear();
    if (music) {
        samples = music->getData(static_cast<int>(frames));
    }
    if (samples.empty()) {
        samples.assign(static_cast<std::size_t>(frames) * 2, 0);
    }
    ++framesRead;
    // The previous frame's read has had a whole frame to finish: mapping it does not stall.
    queueFramesBefore(framesRead - 1);
    return 0;
}

void VideoExporter::queueFramesBefore(std::uint64_t end) {
    for (; framesQueued < end; ++framesQueued) {
        const auto slot = static_cast<std::size_t>(framesQueued % ringSlots);
        const Job job{readback.map(static_cast<int>(slot)), &sounds[slot]};
        {
            std::lock_guard lock(mutex);
            jobs.push_back(job);
        }
        wake.notify_one();
    }
}

bool VideoExporter::waitWritten(std::uint64_t count) {
    std::unique_lock lock(mutex);
    while (!abandoned &&
           !written.wait_for(lock, quitPollInterval, [&] { return framesWritten >= count; })) {
        // The check may read window events: not under the writer's lock.
        lock.unlock();
        if (!encoderFailed()) {
            if (const End why = shouldEnd(true); why != End::None) {
                endEarly(why);
            }
        }
        lock.lock();
    }
    return !abandoned;
}

bool VideoExporter::waitDrained() {
    std::size_t left = pipe.unread();
    while (left > 0) {
        if (encoderFailed()) {
            return false;
        }
        std::this_thread::sleep_for(quitPollInterval);
        const std::size_t now = pipe.unread();
        if (now < left) {
            lastRead = std::chrono::steady_clock::now();
        }
        left = now;
        if (const End why = shouldEnd(left > 0); why != End::None) {
            endEarly(why);
            return false;
        }
    }
    return true;
}

VideoExporter::End VideoExporter::shouldEnd(bool dataWaits) {
    const Quit quit = quitCheck ? quitCheck() : Quit::None;
    if (quit == Quit::GiveUp) {
        return End::GivenUp;
    }
    const auto now = std::chrono::steady_clock::now();
    if (quit == Quit::Finish && finishingSince == std::chrono::steady_clock::time_point()) {
        finishingSince = now;
    }
    // While rendering goes on the viewer sees the export and can give it up; once it finishes,
    // a real stall must not hold the player for good. An encoder that was busy when the export
    // began to finish still gets the whole time-out.
    if (!dataWaits || finishingSince == std::chrono::steady_clock::time_point()) {
        return End::None;
    }
    // An encoder may work for a long time between reads (look-ahead, a slow preset, a loaded
    // machine): only one whose group uses no processor time either is stalled.
    if (now - lastCpuSample >= cpuSampleInterval) {
        const long long ticks = encoder.groupCpuTicks();
        if (lastCpuSample != std::chrono::steady_clock::time_point() && ticks != cpuTicks) {
            lastBusy = now;
        }
        cpuTicks = ticks;
        lastCpuSample = now;
    }
    const auto lastSeen = std::max({pipe.lastTaken(), lastRead, lastBusy, finishingSince});
    return now - lastSeen >= stallTimeout ? End::Stalled : End::None;
}

void VideoExporter::endEarly(End why) {
    if (why == End::Stalled) {
        reason = "the encoder stalled: it took nothing and used no processor time for " +
                 seconds(stallTimeout);
    } else {
        reason = "the export was given up at your request";
    }
    ended = why;
    abandon();
}

void VideoExporter::fail() {
    abandon();
    ended = End::Failed;
}

std::string VideoExporter::howEncoderEnded() {
    return encoder.waitForExit(exitGrace) ? describeExit(encoder.exitStatus()) : "closed its input";
}

bool VideoExporter::writerFailed() {
    std::lock_guard lock(mutex);
    return writeFailed;
}

void VideoExporter::abandon() {
    abandoned = true;
    pipe.abortWrites();
}

bool VideoExporter::quitAsked() {
    return quitCheck && quitCheck() != Quit::None;
}

void VideoExporter::endUnmade(const std::string& why) {
    abandon();
    // No end of the stream reaches it: an encoder ends its input before it opens its output, and
    // a killed one never opens it.
    encoder.terminate(std::chrono::milliseconds(0));
    pipe.remove();
    ImmediateQuit::setVideo("");
    ended = End::NotMade;
    reason = why;
}

bool VideoExporter::encoderFailed() {
    if (ended != End::None || !pipe.isConnected()) {
        return ended == End::Failed;
    }
    // An encoder that has exited may have left helpers holding its input open, and one that
    // closed its input may go on running: either will never take the rest of the stream.
    if (writerFailed() || encoder.poll() || pipe.readerGone()) {
        fail();
    }
    return ended == End::Failed;
}

std::string VideoExporter::report() const {
    if (pipe.exists()) {
        return "";
    }
    switch (ended) {
    case End::None:
    case End::Completed:
        return "";
    case End::NotStarted:
        return "the video export to \"" + outFile + "\" could not start: " + reason;
    case End::NotMade:
        return "no video was made: " + reason + "; \"" + outFile + "\" is as it was";
    default:
        return "the video \"" + outFile + "\" is incomplete: " + reason;
    }
}

void VideoExporter::writeFrames() {
    std::vector<std::uint8_t> slice;
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return !jobs.empty() || finishing; });
        if (jobs.empty()) {
            return;
        }
        const Job job = jobs.front();
        lock.unlock();
        const bool ok = writePixels(job.pixels, slice) &&
                        writeAudioChunk(job.sound->data(), job.sound->size() * sizeof(short)) == 0;
        lock.lock();
        writeFailed = writeFailed || !ok;
        jobs.pop_front();
        ++framesWritten;
        written.notify_all();
    }
}

void VideoExporter::close() {
    if (pipe.exists() && finishingSince == std::chrono::steady_clock::time_point()) {
        finishingSince = std::chrono::steady_clock::now();
    }
    if (writer.joinable()) {
        if (!abandoned && !contextLost) {
            queueFramesBefore(framesRead);
        }
        {
            std::lock_guard lock(mutex);
            finishing = true;
        }
        wake.notify_one();
        // An ended export's writes fail at once; otherwise this waits for the encoder.
        waitWritten(framesQueued);
        writer.join();
    }
    if (!contextLost) {
        readback.destroy();
    }
    if (!pipe.exists()) {
        return;
    }
    if (!abandoned && framesQueued == 0 && !chunkWritten && !encoderFailed()) {
        endUnmade(quitAsked() ? "the export was ended at your request before its first frame"
                              : "the export ended before its first frame");
        return;
    }
    // The end of the stream is only told to an encoder that has read the rest: one that has
    // stopped reading would never see it.
    if (!abandoned) {
        waitDrained();
    }
    if (!abandoned && writerFailed()) {
        fail();
    }
    if (!abandoned) {
        // The end of its input makes the encoder finish the file, which may take it long.
        pipe.closeWriter();
        for (;;) {
            if (encoder.waitForExit(quitPollInterval)) {
                if (encoder.exitStatus().code == 0) {
                    ended = End::Completed;
                    // From here the video is whole, whatever ends the program.
                    ImmediateQuit::settle(0);
                } else {
                    reason = "the encoder " + describeExit(encoder.exitStatus());
                    ended = End::Failed;
                }
                break;
            }
            if (const End why = shouldEnd(false); why != End::None) {
                endEarly(why);
                break;
            }
        }
    }
    if (ended == End::Failed && reason.empty()) {
        // Failed before the end of the stream, and noticed without waiting; the encoder has a
        // moment to exit by itself, so that its own exit status is the reason.
        reason = "the encoder " + howEncoderEnded() + " before the end of the stream";
    }
    // A given-up encoder may never read again, so it would never see the end of its input; a
    // finished one may leave what it started behind. Either way its group goes with it.
    encoder.terminate(giveUpGrace);
    pipe.remove();
    ImmediateQuit::setVideo("");
}

void VideoExporter::closeWithoutContext() {
    contextLost = true;
    close();
}

int VideoExporter::writeBytes(platform::Fifo& target, const void* data, std::size_t length) {
    return target.write(data, length) ? 0 : -1;
}

int VideoExporter::writeChunkHeader(const char id[4], std::size_t length) {
    chunkWritten = true;
    std::uint8_t head[8];
    std::memcpy(head, id, 4);
    const auto size = static_cast<std::uint32_t>(length);
    for (int i = 0; i < 4; ++i) {
        head[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    return writeBytes(pipe, head, sizeof head);
}

int VideoExporter::writeChunk(const char id[4], const void* data, std::size_t length) {
    if (writeChunkHeader(id, length) != 0) {
        return -1;
    }
    return writeBytes(pipe, data, length);
}

bool VideoExporter::writePixels(const std::uint8_t* bgra, std::vector<std::uint8_t>& slice) {
    if (writeChunkHeader("00db", frameBytes) != 0) {
        return false;
    }
    // Slices of about 128 KiB stay in the cache between packing and writing.
    const auto rowPixels = static_cast<std::size_t>(width);
    const std::size_t rowsPerSlice = std::max<std::size_t>(1, (128 << 10) / (rowPixels * 3 + 1));
    slice.resize(rowsPerSlice * rowPixels * 3);
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); row += rowsPerSlice) {
        const std::size_t rows = std::min(rowsPerSlice, static_cast<std::size_t>(height) - row);
        // A buffer that could not be mapped still gets its chunk, so video and sound stay in step.
        if (bgra) {
            packBgr(bgra + row * rowPixels * 4, slice.data(), rows * rowPixels);
        } else {
            std::fill(slice.begin(), slice.end(), std::uint8_t{0});
        }
        if (writeBytes(pipe, slice.data(), rows * rowPixels * 3) != 0) {
            return false;
        }
    }
    return true;
}

int VideoExporter::writeVideoChunk(const void* data, std::size_t length) {
    return writeChunk("00db", data, length);
}

int VideoExporter::writeAudioChunk(const void* data, std::size_t length) {
    return writeChunk("01wb", data, length);
}
