#pragma once

// A sync-tracker editor on a loopback port for the client's tests, and helpers that spell the
// editor's commands byte by byte.
#include "runtime/sync/Rocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace synctest {

using namespace std::chrono_literals;

inline constexpr int waitMs = 2000; // bound of every wait for the peer

inline std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) {
        out += static_cast<char>(b);
    }
    return out;
}

inline std::string be32(std::uint32_t v) {
    return bytes({int(v >> 24 & 0xFF), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)});
}

inline std::string setKey(std::uint32_t track, std::uint32_t row, std::uint32_t valueBits,
                          int kind) {
    return bytes({0}) + be32(track) + be32(row) + be32(valueBits) + bytes({kind});
}

inline std::string deleteKey(std::uint32_t track, std::uint32_t row) {
    return bytes({1}) + be32(track) + be32(row);
}

// A sync-tracker editor on a loopback port, speaking the wire format byte by byte.
class FakeEditor {
public:
    // Listens on the given port, or on an ephemeral one for 0.
    explicit FakeEditor(std::uint16_t wanted = 0) {
        // Close-on-exec: a player the test starts must not hold the editor's sockets open.
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(wanted);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 4) != 0) {
            return;
        }
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~FakeEditor() {
        if (greeter.joinable()) {
            greeter.join();
        }
        if (sender.joinable()) {
            sender.join();
        }
        closeLink();
        ::close(listener);
    }

    bool listening() const { return port != 0; }
    // Shrinks the receive buffer of links accepted later, so that a client sending to an
    // editor that does not read fills it quickly.
    void shrinkReceiveBuffer() {
        int smallest = 1;
        setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }

    // Accepts the client, waiting for it up to `acceptWait`, and answers its greeting on a
    // thread, since connecting waits for the answer; the reply may come in two packets.
    void serve(std::string reply = "hello, demo!", bool split = false,
               std::chrono::milliseconds acceptWait = std::chrono::milliseconds(waitMs)) {
        greeter = std::thread([this, reply, split, acceptWait] {
            pollfd entry{listener, POLLIN, 0};
            if (::poll(&entry, 1, static_cast<int>(acceptWait.count())) != 1) {
                return;
            }
            link = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            int on = 1;
            setsockopt(link, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            greeting = receive(19);
            if (split) {
                sendSplit(reply, 5);
            } else {
                send(reply);
            }
        });
    }
    // The greeting the client sent; waits for the handshake thread.
    std::string handshake() {
        if (greeter.joinable()) {
            greeter.join();
        }
        return greeting;
    }

    void send(const std::string& data) { ::send(link, data.data(), data.size(), MSG_NOSIGNAL); }
    // Sends the first bytes now and the rest a little later, as a separate packet.
    void sendSplit(const std::string& data, std::size_t at) {
        send(data.substr(0, at));
        if (sender.joinable()) {
            sender.join();
        }
        sender = std::thread([this, rest = data.substr(at)] {
            std::this_thread::sleep_for(50ms);
            send(rest);
        });
    }
    // Sends one byte at a time, each after the gap, on a thread.
    void sendPaced(const std::string& data, std::chrono::milliseconds gap) {
        if (sender.joinable()) {
            sender.join();
        }
        sender = std::thread([this, data, gap] {
            for (char c : data) {
                std::this_thread::sleep_for(gap);
                send(std::string(1, c));
            }
        });
    }
    // Exactly n bytes from the client, or what arrived before the wait ran out.
    std::string receive(std::size_t n, int timeoutMs = waitMs) {
        std::string out;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < n) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd entry{link, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) != 1) {
                break;
            }
            char buffer[256];
            ssize_t got = ::recv(link, buffer, std::min(n - out.size(), sizeof buffer), 0);
            if (got <= 0) {
                break;
            }
            out.append(buffer, static_cast<std::size_t>(got));
        }
        return out;
    }
    // True when the client sends nothing for a short while.
    bool quiet() { return receive(1, 100).empty(); }
    // Ends the link in both directions without closing the descriptor; safe while another
    // thread sends on it.
    void shutdownLink() {
        if (link >= 0) {
            ::shutdown(link, SHUT_RDWR);
        }
    }
    void closeLink() {
        if (link >= 0) {
            ::close(link);
            link = -1;
        }
    }

private:
    int listener = -1;
    int link = -1;
    std::uint16_t port = 0;
    std::string greeting;
    std::thread greeter;
    std::thread sender;
};

// Captures standard error from construction on, and ends the capture however the test ends.
class StderrCapture {
public:
    StderrCapture() { testing::internal::CaptureStderr(); }
    ~StderrCapture() {
        if (!taken) {
            testing::internal::GetCapturedStderr();
        }
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture: the lines the client wrote about its editor ("sync: ...").
    std::vector<std::string> syncLines() {
        taken = true;
        std::istringstream text(testing::internal::GetCapturedStderr());
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) {
            if (line.rfind("sync: ", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

private:
    bool taken = false;
};

// Connects the client to the editor, which answers its greeting; whether the link is up.
inline bool linkUp(FakeEditor& editor, sync::Rocket& rocket) {
    editor.serve();
    rocket.connect("", editor.address().c_str());
    editor.handshake();
    return rocket.isConnected();
}

// Polls the client until the condition holds or the wait runs out.
inline bool pumpUntil(sync::Rocket& rocket, const std::function<bool()>& done, double time = 0.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!done() && std::chrono::steady_clock::now() < end) {
        rocket.update(time);
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

} // namespace synctest
