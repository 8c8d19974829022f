#include "platform/process/Fifo.h"

#include "platform/process/EmergencyCleanup.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Writes with SIGPIPE blocked for this thread, so a reader that has gone turns into EPIPE
// instead of ending the program. A SIGPIPE raised by the write stays pending on the thread and
// is taken back before the old mask returns, also after a partial write (which reports the count
// written and still raises the signal); one that was already pending is left alone.
ssize_t writeNoSigpipe(int fd, const char* data, std::size_t length) {
    sigset_t pipeSet;
    sigset_t oldMask;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldMask);

    sigset_t pending;
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;

    ssize_t written;
    do {
        written = ::write(fd, data, length);
    } while (written < 0 && errno == EINTR);
    const int writeErrno = errno;

    if (!wasPending) {
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            const timespec zero{0, 0};
            while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
    }
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    errno = writeErrno;
    return written;
}

} // namespace

Fifo::~Fifo() {
    remove();
}

bool Fifo::create(const std::string& name) {
    remove();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/demoplayer-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder with mode 0700: only this user can reach the FIFO.
    if (!mkdtemp(buffer.data())) {
        return false;
    }
    std::string dir = buffer.data();
    // Should the program be ended at once, the folder and the FIFO go with it.
    EmergencyCleanup::addFolder(dir);
    std::string fifo = dir + "/" + name;
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        const int err = errno;
        rmdir(dir.c_str());
        EmergencyCleanup::removePath(dir);
        errno = err;
        return false;
    }
    EmergencyCleanup::addFile(fifo);
    dirPath = std::move(dir);
    fifoPath = std::move(fifo);
    return true;
}

bool Fifo::waitForReader(std::chrono::milliseconds timeout,
                         const std::function<bool()>& noneWillCome) {
    if (fifoPath.empty()) {
        return false;
    }
    if (fd >= 0) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Without a reader a non-blocking open for writing fails with ENXIO instead of waiting.
        // The end stays non-blocking: writes wait in poll, where an abort can reach them.
        fd = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            aborted = false;
            lastTakenTicks = std::chrono::steady_clock::now().time_since_epoch().count();
            return true;
        }
        if (errno != ENXIO && errno != EINTR) {
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline || (noneWillCome && noneWillCome())) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool Fifo::write(const void* data, std::size_t length) {
    if (fd < 0) {
        return false;
    }
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        if (aborted) {
            return false;
        }
        const ssize_t written = writeNoSigpipe(fd, p, length);
        if (written > 0) {
            p += written;
            length -= static_cast<std::size_t>(written);
            lastTakenTicks = std::chrono::steady_clock::now().time_since_epoch().count();
            continue;
        }
        if (written == 0 || errno != EAGAIN) {
            return false;
        }
        // The pipe is full: wait for the reader without limit, but look at the abort flag
        // every 100 ms. A reader that has gone wakes the poll too; the write then fails.
        pollfd entry{fd, POLLOUT, 0};
        if (::poll(&entry, 1, 100) < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

std::size_t Fifo::unread() const {
    int bytes = 0;
    if (fd < 0 || ioctl(fd, FIONREAD, &bytes) != 0 || bytes < 0) {
        return 0;
    }
    return static_cast<std::size_t>(bytes);
}

bool Fifo::readerGone() const {
    pollfd entry{fd, POLLOUT, 0};
    return fd >= 0 && ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLERR) != 0;
}

void Fifo::setBufferSize(std::size_t bytes) {
    if (fd < 0) {
        return;
    }
    // Unprivileged users are capped by /proc/sys/fs/pipe-max-size: halve until it is accepted.
    for (std::size_t size = bytes; size >= 65536; size /= 2) {
        if (fcntl(fd, F_SETPIPE_SZ, static_cast<int>(size)) >= 0) {
            return;
        }
    }
}

void Fifo::closeWriter() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

void Fifo::remove() {
    closeWriter();
    if (!fifoPath.empty()) {
        // Removed before it is dropped from the cleanup: an end in between leaves nothing.
        ::unlink(fifoPath.c_str());
        EmergencyCleanup::removePath(fifoPath);
        fifoPath.clear();
    }
    if (!dirPath.empty()) {
        ::rmdir(dirPath.c_str());
        EmergencyCleanup::removePath(dirPath);
        dirPath.clear();
    }
}

} // namespace platform
