#pragma once

#include <dav1d/dav1d.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What opening an IVF file tells the caller: the file header as read and the reduced frame rate.
struct IvfOpenInfo {
    uint8_t header[32] = {};
    uint32_t rateNumerator = 0;
    uint32_t rateDenominator = 0;
    // The last frame's timestamp as readFrame gives it.
    uint64_t lastTimestamp = 0;

    int width() const;
    int height() const;
};

// Reads AV1 frames from an IVF file into dav1d data buffers and positions the file at a time.
// Every operation returns 0 on success and -1 on failure, with its message on standard error.
class IvfReader {
public:
    IvfReader() = default;
    ~IvfReader();
    IvfReader(const IvfReader&) = delete;
    IvfReader& operator=(const IvfReader&) = delete;

    // Checks the header and scans every frame header once for the frame rate and whether the
    // stored timestamps can be trusted; leaves the file at the first frame.
    int open(const char* path, IvfOpenInfo& info);
    // The next frame's data, with the buffer's timestamp and file offset set.
    int readFrame(Dav1dData& data);
    // Positions the file so that the next readFrame returns the first frame whose timestamp
    // reaches the time. A failed seek leaves the position where it was. Starts from the nearest
    // indexed frame before the time, so its cost does not grow with the position.
    int seek(double seconds);
    // How many frames from the current position on have timestamps before the time, counting at
    // most up to the limit; reads headers only and leaves the position as it was.
    uint64_t countFramesBefore(double seconds, uint64_t limit);
    // The 12-byte frame header at the current position; fails silently at the end of the file.
    int readHeader(uint32_t& size, int64_t* offset, uint64_t& timestamp);
    // True for a header with "DKIF", version 0, header size 32 and codec "AV01".
    static bool probe(const uint8_t* header);
    void close();

    // Timestamp units per second.
    double getTimebase() const { return timebase; }

    // Where the next read starts; lets a caller undo a search that found nothing.
    struct Position {
        int64_t offset = 32;
        uint64_t lastTimestamp = 0;
        // Nothing lies before the position: the next read returns the file's first frame.
        bool atFirstFrame() const { return offset <= 32; }
    };
    Position tell() const;
    int restore(const Position& position);
    const std::string& getPath() const { return path; }

    // Frame rates above this are refused at open: no video has them, and playback and seeking
    // count in frames.
    static constexpr uint32_t maxFramesPerSecond = 1000;

private:
    // Every frames-per-checkpoint-th frame: its offset, its timestamp and the one before it.
    struct Checkpoint {
        int64_t offset = 32;
        uint64_t timestamp = 0;
        uint64_t previous = 0;
    };
    static constexpr uint64_t framesPerCheckpoint = 32;

    std::vector<Checkpoint> checkpoints;
    FILE* file = nullptr;
    std::string path;
    int64_t fileSize = 0;
    int broken = 0;
    double timebase = 0.0;
    uint64_t lastTimestamp = 0;
    uint64_t step = 0;
};
