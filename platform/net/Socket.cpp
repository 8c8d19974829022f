#include "platform/net/Socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace platform::net {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from now to the deadline, rounded up; 0 once it has passed.
int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

} // namespace

std::vector<Endpoint> resolve(const std::string& host, const std::string& port,
                              std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (int result = getaddrinfo(host.c_str(), port.c_str(), &hints, &list); result != 0) {
        if (error) {
            // EAI_SYSTEM leaves the reason in errno; gai_strerror would only say "System error".
            *error = result == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(result);
        }
        return {};
    }
    std::vector<Endpoint> endpoints;
    for (addrinfo* it = list; it; it = it->ai_next) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(it->ai_addr);
        endpoints.push_back({it->ai_family, {bytes, bytes + it->ai_addrlen}});
    }
    freeaddrinfo(list);
    if (endpoints.empty() && error) {
        *error = "no address";
    }
    return endpoints;
}

Socket::~Socket() {
    close();
}

Socket::Socket(Socket&& other) noexcept
    : fd(std::exchange(other.fd, -1)), lastFailure(other.lastFailure), lastErrno(other.lastErrno) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        close();
        fd = std::exchange(other.fd, -1);
        lastFailure = other.lastFailure;
        lastErrno = other.lastErrno;
    }
    return *this;
}

bool Socket::fail(Failure failure) {
    lastErrno = failure == Failure::system ? errno : 0;
    // A peer that closes with our data unread resets the link: closed all the same.
    if (lastErrno == ECONNRESET || lastErrno == EPIPE) {
        failure = Failure::closedByPeer;
    }
    lastFailure = failure;
    return false;
}

std::string Socket::failureText() const {
    switch (lastFailure) {
    case Failure::none:
        return "no failure";
    case Failure::timedOut:
        return "timed out";
    case Failure::closedByPeer:
        return "closed by the peer";
    case Failure::system:
        break;
    }
    return std::strerror(lastErrno);
}

bool Socket::connect(const Endpoint& endpoint, int timeoutMs) {
    close();
    // Non-blocking while connecting, so the wait is a poll that can be bounded and that an
    // interrupting signal does not turn into a second connect.
    fd = ::socket(endpoint.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return fail(Failure::system);
    }
    // Each failure is recorded before close, which may change errno.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(endpoint.address.data()),
                  static_cast<socklen_t>(endpoint.address.size())) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            fail(Failure::system);
            close();
            return false;
        }
        if (Failure waited = waitFor(POLLOUT, timeoutMs); waited != Failure::none) {
            fail(waited);
            close();
            return false;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            if (error != 0) {
                errno = error; // the connect's own error, such as a refusal
            }
            fail(Failure::system);
            close();
            return false;
        }
    }
    // The link itself is blocking; waits for data are bounded by polls where needed.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fail(Failure::system);
        close();
        return false;
    }
    return true;
}

Socket::Failure Socket::waitFor(short events, int timeoutMs) const {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd entry{fd, events, 0};
        int ready = ::poll(&entry, 1, timeoutMs < 0 ? -1 : millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready > 0 ? Failure::none : ready == 0 ? Failure::timedOut : Failure::system;
    }
}

void Socket::close() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

bool Socket::sendAll(const void* data, std::size_t size, int timeoutMs) {
    if (fd < 0) {
        errno = EBADF;
        return fail(Failure::system);
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // With a bound the send never blocks: a peer that stops reading fills the buffers, and a
    // blocking send would then wait for it for good.
    const int flags = MSG_NOSIGNAL | (timeoutMs >= 0 ? MSG_DONTWAIT : 0);
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL: a vanished peer is a failed send, not a SIGPIPE that ends the process.
        ssize_t sent = ::send(fd, bytes, size, flags);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && timeoutMs >= 0) {
            if (Failure waited = waitFor(POLLOUT, millisecondsUntil(deadline));
                waited != Failure::none) {
                return fail(waited);
            }
            continue;
        }
        if (sent <= 0) {
            return fail(sent < 0 ? Failure::system : Failure::closedByPeer);
        }
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool Socket::receiveAll(void* data, std::size_t size, int timeoutMs) {
    if (fd < 0) {
        errno = EBADF;
        return fail(Failure::system);
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        if (timeoutMs >= 0) {
            if (Failure waited = waitFor(POLLIN, millisecondsUntil(deadline));
                waited != Failure::none) {
                return fail(waited);
            }
        }
        ssize_t got = ::recv(fd, bytes, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return fail(got < 0 ? Failure::system : Failure::closedByPeer);
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool Socket::readable() const {
    return fd >= 0 && waitFor(POLLIN, 0) == Failure::none;
}

} // namespace platform::net
