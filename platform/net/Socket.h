#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::net {

// One resolved address of a stream endpoint; opaque to callers.
struct Endpoint {
    int family = 0;
    std::vector<unsigned char> address;
};

// Resolves a host and a port (name or number) into stream endpoints, in the resolver's
// order; empty when the name does not resolve, and then *error (when given) says why.
std::vector<Endpoint> resolve(const std::string& host, const std::string& port,
                              std::string* error = nullptr);

// A blocking TCP client socket, closed when destroyed.
class Socket {
public:
    // Why the last failed connect, send or receive failed. A reset link counts as closed by
    // the peer.
    enum class Failure { none, timedOut, closedByPeer, system };

    Socket() = default;
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Opens a socket of the endpoint's family and connects it; false leaves it closed. With a
    // time-out in milliseconds (not negative), also false when the peer has not answered by
    // then; a negative one waits as long as the system does.
    bool connect(const Endpoint& endpoint, int timeoutMs = -1);
    bool isOpen() const { return fd >= 0; }
    void close();

    // Sends every byte; false when the peer is gone or the send fails. Never raises SIGPIPE.
    // With a time-out in milliseconds (not negative), also false when the peer has not taken
    // every byte by then (some may have gone); a negative one waits as long as it takes.
    bool sendAll(const void* data, std::size_t size, int timeoutMs = -1);
    // Receives exactly size bytes, however the peer split them into packets; false on end
    // of stream or error. With a time-out in milliseconds (not negative), also false when the
    // bytes have not all arrived by then; a negative one waits as long as it takes.
    bool receiveAll(void* data, std::size_t size, int timeoutMs = -1);
    // True when a receive would not block: data waiting, the peer closed, or an error
    // pending. Never waits.
    bool readable() const;

    Failure failure() const { return lastFailure; }
    // The last failure in words: the system's text for its error, or "timed out", or
    // "closed by the peer".
    std::string failureText() const;

private:
    // Polls for the events up to the time-out (negative: no limit): none once they are there,
    // else timedOut or system (the error in errno).
    Failure waitFor(short events, int timeoutMs) const;
    // Records the failure (the system error from errno) and returns false.
    bool fail(Failure failure);

    int fd = -1;
    Failure lastFailure = Failure::none;
    int lastErrno = 0;
};

} // namespace platform::net
