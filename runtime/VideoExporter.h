#pragma once

#include "platform/process/ChildProcess.h"
#include "platform/process/Fifo.h"
#include "runtime/PixelPackRing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MusicPlayer;

// Streams the rendered frames and their sound as AVI (uncompressed 24-bit video, 16-bit stereo
// PCM, one chunk of each per frame) into a FIFO read by an external encoder that it starts.
// Frames are read back through a ring of pixel-pack buffers and written by a thread of their
// own, a frame or two behind rendering; a full ring waits for the encoder, so the export still
// runs at the encoder's speed when that is slower. However slow the encoder, and however long it
// needs after the end of its input, it is waited for while it works; the export ends early when
// the encoder exits or closes its input before the end of the stream, when the quit check gives
// it up, or, once the export is finishing, when the encoder has stalled for the stall time-out.
class VideoExporter {
public:
    // What the viewer wants of an export, as the quit check answers it.
    enum class Quit {
        None,   // go on
        Finish, // rendering has stopped: the encoder is to finish the video
        GiveUp, // end it now
    };
    // How the last export ended.
    enum class End {
        None,       // it has not: it is open, or none was opened
        NotStarted, // open failed
        Completed,  // the encoder took the whole stream and exited with status 0
        GivenUp,    // the quit check gave it up
        Stalled,    // the encoder took nothing and used no processor time for the stall time-out
        Failed,     // the encoder exited, or closed its input, before it had finished the video
        NotMade,    // it ended before its first frame: the encoder never wrote the output file
    };

    VideoExporter() = default;
    // Closes an export that is still open: the encoder gets the end of its input and is reaped.
    // With frames in flight the GL context must still be current (see close).
    ~VideoExporter();
    VideoExporter(const VideoExporter&) = delete;
    VideoExporter& operator=(const VideoExporter&) = delete;

    // Starts the encoder reading the FIFO and writes the stream header; true when the encoder is
    // connected and the header written. newConsole has no meaning here: the encoder shares the
    // program's terminal. An encoder that exits before it opens the FIFO ends the wait for it.
    // The quit check is asked before the encoder starts and while it is waited for: a quit
    // request then starts none, or ends it before it can open its output (NotMade).
    bool open(const char* execPath, const char* params, const char* outFile, bool newConsole,
              int width, int height, int fps, int sampleRate);
    // Starts reading the bound read framebuffer back and takes the frame's share of the music
    // (silence without a stream); both reach the stream, in order, a frame or two later.
    // Frames are skipped once the export has ended; always 0.
    int writeFrame(MusicPlayer* music);
    // Writes the frames still in flight, ends the stream and waits for the encoder to finish.
    // Needs the context of writeFrame current when frames were written. When the export has
    // ended early, before or meanwhile, the encoder and what it started are ended instead; so
    // too when no frame was written, since the end of a stream without one would have the
    // encoder replace the output file with an empty video (NotMade).
    void close();
    // Close without GL, for when the display and with it the context has gone: the frames
    // already handed to the writer are written, those still being read back are lost.
    void closeWithoutContext();

    // 0 when all of data was written, -1 when a write failed.
    int writeBytes(platform::Fifo& pipe, const void* data, std::size_t length);
    int writeVideoChunk(const void* data, std::size_t length);
    int writeAudioChunk(const void* data, std::size_t length);

    bool isOpen() const { return pipe.isConnected(); }
    // Whether the open export has been given a frame.
    bool hasFrames() const { return framesRead > 0; }
    // Whether the encoder of the open export has exited or closed its input, or a write to it
    // failed: the video can no longer be whole. Looks each time, without waiting; frames are
    // skipped from then on, and close ends the export without waiting for more than the
    // encoder's own exit (a second at most), which the report then names.
    bool encoderFailed();
    End end() const { return ended; }
    // After close: whether the last export that opened wrote every byte and its encoder took
    // them all and ended with exit status 0.
    bool completed() const { return ended == End::Completed; }
    // One line on why the last export could not start or is incomplete, naming the output file;
    // empty while open (also once the encoder has failed: close settles why) and after a
    // completed export.
    std::string report() const;
    // Asked on the waiting thread, about every 50 ms, while writeFrame or close waits for the
    // encoder. GiveUp gives the export up at once.
    void setQuitCheck(std::function<Quit()> check) { quitCheck = std::move(check); }
    // How long an encoder may stall, taking nothing while data waits for it with no process of
    // its group using processor time, once the export is finishing (Finish, or close) and
    // counted from then at the earliest, before the export is given up (30 s unless changed).
    // Before, a pause of any length is waited for, as is an encoder that is busy.
    void setStallTimeout(std::chrono::milliseconds timeout) { stallTimeout = timeout; }
    // How long open waits for the encoder to open the FIFO (5 s unless changed).
    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout = timeout; }

private:
    // A frame handed to the writer thread: mapped pixels and the sound that goes with them.
    struct Job {
        const std::uint8_t* pixels;
        const std::vector<short>* sound;
    };

    int writeChunkHeader(const char id[4], std::size_t length);
    int writeChunk(const char id[4], const void* data, std::size_t length);
    // The "00db" chunk of a BGRA frame (zeros for none), packed to BGR a slice at a time;
    // false when a write failed.
    bool writePixels(const std::uint8_t* bgra, std::vector<std::uint8_t>& slice);
    // Maps the frames read before `end` that are not queued yet and queues them for writing.
    void queueFramesBefore(std::uint64_t end);
    // Waits until the writer has written `count` frames; false when the export has ended
    // meanwhile (or before).
    bool waitWritten(std::uint64_t count);
    // Waits until the encoder has read everything written; false when the export has ended
    // meanwhile.
    bool waitDrained();
    // Whether the export is to end now: GivenUp when the quit check says so; Stalled when, while
    // `dataWaits` and the export is finishing, the encoder has stalled for the stall time-out;
    // else None.
    End shouldEnd(bool dataWaits);
    // Ends the export early for `why` (GivenUp or Stalled).
    void endEarly(End why);
    // Whether the quit check asks for anything but going on.
    bool quitAsked();
    // Ends an export that has no frame: the encoder is killed before it can write its output.
    void endUnmade(const std::string& why);
    // Ends the export as failed: the encoder has exited or closed its input, or a write failed.
    // Why is settled by close, which may wait for the encoder.
    void fail();
    // Frames are skipped from now on and the writer's writes fail.
    void abandon();
    // How the encoder ended ("exited with code 1"), once its input has gone: it has a moment to
    // exit by itself, so that its own exit status is the reason; else "closed its input".
    std::string howEncoderEnded();
    // Whether a write of the writer thread has failed.
    bool writerFailed();
    // The writer thread: writes queued frames in order until close has nothing more for it.
    void writeFrames();

    platform::Fifo pipe;
    platform::ChildProcess encoder;
    int width = 0;
    int height = 0;
    std::size_t frameBytes = 0; // width × height × 3
    double samplesPerFrame = 0.0;
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds stallTimeout{30000};

    // Main thread only.
    std::function<Quit()> quitCheck;
    std::string outFile;
    std::string encoderName;
    End ended = End::None;
    // Why the export could not start or ended early, for report.
    std::string reason;
    // When the export began to finish; the epoch before.
    std::chrono::steady_clock::time_point finishingSince;
    // Ended early: frames are skipped and writes fail at once.
    bool abandoned = false;
    // The GL context has gone with the display: close touches no GL.
    bool contextLost = false;
    // When the encoder was last seen reading what was already in the pipe.
    std::chrono::steady_clock::time_point lastRead;
    // When the encoder's group was last seen using processor time, and the sample it was seen
    // in; the epoch before the first sample.
    std::chrono::steady_clock::time_point lastBusy;
    std::chrono::steady_clock::time_point lastCpuSample;
    long long cpuTicks = 0;
    PixelPackRing readback;
    std::vector<std::vector<short>> sounds; // per ring slot
    std::uint64_t framesRead = 0;
    std::uint64_t framesQueued = 0;

    // Shared with the writer thread, under mutex.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable written;
    std::deque<Job> jobs;
    std::uint64_t framesWritten = 0;
    bool finishing = false;
    bool writeFailed = false;
    // A chunk has gone into the stream since open: by the writer, or written directly.
    std::atomic<bool> chunkWritten{false};

    std::thread writer;
};

extern VideoExporter videoExporter;
