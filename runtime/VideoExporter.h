#pragma once

#include "platform/process/ChildProcess.h"
#include "platform/process/Fifo.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

class MusicPlayer;

// Streams the rendered frames and their sound as AVI (uncompressed 24-bit video, 16-bit stereo
// PCM, one chunk of each per frame) into a FIFO read by an external encoder that it starts.
class VideoExporter {
public:
    VideoExporter() = default;
    // Closes an export that is still open: the encoder gets the end of its input and is reaped.
    ~VideoExporter();
    VideoExporter(const VideoExporter&) = delete;
    VideoExporter& operator=(const VideoExporter&) = delete;

    // Starts the encoder reading the FIFO and writes the stream header; true when the encoder is
    // connected and the header written. newConsole has no meaning here: the encoder shares the
    // program's terminal.
    bool open(const char* execPath, const char* params, const char* outFile, bool newConsole,
              int width, int height, int fps, int sampleRate);
    // Reads the bound read framebuffer back and writes it with the frame's share of the music
    // (silence without a stream). Write failures are not reported; always 0.
    int writeFrame(MusicPlayer* music);
    // Ends the stream and waits for the encoder to finish.
    void close();

    // 0 when all of data was written, -1 when a write failed.
    int writeBytes(platform::Fifo& pipe, const void* data, std::size_t length);
    int writeVideoChunk(const void* data, std::size_t length);
    int writeAudioChunk(const void* data, std::size_t length);

    bool isOpen() const { return pipe.isConnected(); }
    // How long open waits for the encoder to open the FIFO (5 s unless changed).
    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout = timeout; }

private:
    int writeChunk(const char id[4], const void* data, std::size_t length);

    platform::Fifo pipe;
    platform::ChildProcess encoder;
    int width = 0;
    int height = 0;
    int fps = 0;
    int sampleRate = 0;
    std::vector<std::uint8_t> frameBuffer;
    double samplesPerFrame = 0.0;
    std::chrono::milliseconds connectTimeout{5000};
};

extern VideoExporter videoExporter;
