#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// A named pipe written by this process and read by another: a FIFO in a fresh private folder
// under the temporary folder, so no fixed global name can clash or be planted. The folder and
// the FIFO are removed with the object.
class Fifo {
public:
    Fifo() = default;
    ~Fifo();
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    // Makes the folder and the FIFO; false (with errno set) when either cannot be made.
    bool create(const std::string& name);
    bool exists() const { return !fifoPath.empty(); }
    const std::string& path() const { return fifoPath; }

    // Waits for a reader: tries a non-blocking open for writing every 10 ms until one succeeds,
    // the time-out passes, or `noneWillCome` (when given) says that no reader will come any
    // more. Once connected, writes wait until the reader takes the data.
    bool waitForReader(std::chrono::milliseconds timeout,
                       const std::function<bool()>& noneWillCome = {});
    bool isConnected() const { return fd >= 0; }
    // Asks for a larger pipe buffer once connected; best effort, the system may cap it.
    void setBufferSize(std::size_t bytes);

    // Writes the whole buffer; false when the reader has gone (or any other write error) or
    // writes were aborted. A vanished reader never raises SIGPIPE in this process.
    bool write(const void* data, std::size_t length);
    // Makes a write waiting on another thread, and every later one, give up within 100 ms;
    // until the next connection.
    void abortWrites() { aborted = true; }
    // Bytes written that the reader has not taken yet; 0 when not connected.
    std::size_t unread() const;
    // Whether no reader holds the FIFO open any more, once connected.
    bool readerGone() const;
    // When the last write moved bytes (or the reader connected); safe from any thread.
    std::chrono::steady_clock::time_point lastTaken() const {
        return std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(lastTakenTicks.load()));
    }

    // Closes the write end: the reader sees the end of its input.
    void closeWriter();
    // Closes the write end and removes the FIFO and its folder.
    void remove();

private:
    std::string dirPath;
    std::string fifoPath;
    int fd = -1;
    std::atomic<bool> aborted{false};
    std::atomic<std::chrono::steady_clock::rep> lastTakenTicks{0};
};

} // namespace platform
