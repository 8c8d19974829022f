// The editor link of sync::Rocket: greeting, commands in both directions, row sending.
#include "runtime/sync/Rocket.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <string_view>
#include <utility>

namespace demo_sync::sync {

namespace {

enum Command : std::uint8_t {
    SET_KEY = 0,
    DELETE_KEY = 1,
    GET_TRACK = 2,
    SET_ROW = 3,
    PAUSE = 4,
    SAVE_TRACKS = 5,
};

constexpr std::string_view clientGreeting = "hello, synctracker!";
constexpr std::string_view editorGreeting = "hello, demo!";
constexpr const char* defaultPort = "1338";
// The editor answers the greeting at once. Reading the answer whole (it may come in pieces)
// must not wait forever on a peer that sent less, or on a service that is not an editor.
constexpr int greetingTimeoutMs = 2000;
// A host that drops packets would hold connect for minutes; an editor answers at once.
constexpr int connectTimeoutMs = 2000;
// The editor sends a command's fields right after its byte, and takes ours as they come. A
// peer that stalls inside a command, or stops reading and lets the buffers fill, would
// otherwise freeze the show; past this the link is dropped.
constexpr int commandTimeoutMs = 2000;

void putBigEndian(unsigned char* out, std::uint32_t value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

// Reads the fields of one command, each whole, all by one deadline.
class CommandReader {
public:
    explicit CommandReader(platform::net::Socket& socket)
        : socket(socket),
          deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(commandTimeoutMs)) {
    }

    bool u32(std::uint32_t& value) {
        unsigned char bytes[4];
        if (!receive(bytes, sizeof bytes)) {
            return false;
        }
        value = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
        return true;
    }
    bool u8(std::uint8_t& value) { return receive(&value, 1); }

private:
    bool receive(void* data, std::size_t size) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return socket.receiveAll(data, size,
                                 static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    }

    platform::net::Socket& socket;
    std::chrono::steady_clock::time_point deadline;
};

// Row at a time, truncated; times before 0 (or not a number) give row 0 and times past the
// last representable row give that row, since converting such doubles is undefined.
std::uint32_t rowAt(double time, double rowsPerSecond) {
    double row = time * rowsPerSecond;
    if (!(row > 0.0)) {
        return 0;
    }
    if (row >= 4294967295.0) {
        return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(row);
}

} // namespace

bool Rocket::connect(const char* folder, const char* remoteServer) {
    reset(folder);
    std::string server = remoteServer ? remoteServer : "";
    std::size_t colon = server.find(':');
    std::string host = server.substr(0, colon);
    std::string port = defaultPort;
    if (colon != std::string::npos && colon + 1 < server.size()) {
        port = server.substr(colon + 1);
    }
    for (const auto& endpoint : platform::net::resolve(host, port)) {
        platform::net::Socket attempt;
        if (!attempt.connect(endpoint, connectTimeoutMs)) {
            continue;
        }
        if (!attempt.sendAll(clientGreeting.data(), clientGreeting.size(), greetingTimeoutMs)) {
            continue;
        }
        char reply[editorGreeting.size()];
        if (!attempt.receiveAll(reply, sizeof reply, greetingTimeoutMs) ||
            std::string_view(reply, sizeof reply) != editorGreeting) {
            continue;
        }
        socket = std::move(attempt);
        connected = true;
        break;
    }
    return true;
}

bool Rocket::disconnect() {
    socket.close();
    connected = false;
    if (callbacks) {
        callbacks->setPlaying(true);
    }
    return true;
}

bool Rocket::update(double time) {
    bool linked = poll(time);
    // Keys that came while values were read, during the last frame's drawing, are reported
    // here too: before the frame loop decides whether to draw.
    if (keysChangedSinceUpdate) {
        keysChangedSinceUpdate = false;
        if (callbacks) {
            callbacks->keysChanged();
        }
    }
    return linked;
}

bool Rocket::poll(double time) {
    if (!connected) {
        return true;
    }
    while (socket.readable()) {
        std::uint8_t command;
        // The command byte is waiting: reading it never blocks.
        if (!socket.receiveAll(&command, 1) || !handleCommand(command)) {
            disconnect();
            return false;
        }
    }
    if (callbacks && callbacks->isPlaying()) {
        return sendRow(time);
    }
    return true;
}

// Reads one command's fields and applies it; false when the link must be dropped.
bool Rocket::handleCommand(std::uint8_t command) {
    CommandReader read(socket);
    switch (command) {
    case SET_KEY: {
        std::uint32_t index, row, bits;
        std::uint8_t interpolation;
        if (!read.u32(index) || !read.u32(row) || !read.u32(bits) || !read.u8(interpolation)) {
            return false;
        }
        // The index comes from the peer: one we never registered ends the link.
        if (index >= tracks.size()) {
            return false;
        }
        TrackKey key{static_cast<double>(std::bit_cast<float>(bits)), interpolation};
        tracks[index].setKey(row, key);
        keysChangedSinceUpdate = true;
        return true;
    }
    case DELETE_KEY: {
        std::uint32_t index, row;
        if (!read.u32(index) || !read.u32(row)) {
            return false;
        }
        if (index >= tracks.size()) {
            return false;
        }
        tracks[index].deleteKey(row);
        keysChangedSinceUpdate = true;
        return true;
    }
    case SET_ROW: {
        std::uint32_t row;
        if (!read.u32(row)) {
            return false;
        }
        lastRow = row;
        // Without a positive row rate no time lies at a row; moving the clock would divide
        // by zero.
        if (callbacks && rowsPerSecond > 0.0 && std::isfinite(rowsPerSecond)) {
            callbacks->setRow(row, rowsPerSecond);
        }
        return true;
    }
    case PAUSE: {
        std::uint8_t flag;
        if (!read.u8(flag)) {
            return false;
        }
        if (callbacks) {
            callbacks->setPlaying(flag == 0);
        }
        return true;
    }
    case SAVE_TRACKS:
        return saveTracks();
    default:
        return false;
    }
}

bool Rocket::sendRow(double time) {
    if (!connected) {
        return false;
    }
    std::uint32_t row = rowAt(time, rowsPerSecond);
    if (row == lastRow) {
        return true;
    }
    lastRow = row;
    unsigned char message[5] = {SET_ROW};
    putBigEndian(message + 1, row);
    if (!socket.sendAll(message, sizeof message, commandTimeoutMs)) {
        disconnect();
        return false;
    }
    return true;
}

bool Rocket::sendGetTrack(const std::string& name) {
    std::string message(5, '\0');
    message[0] = static_cast<char>(GET_TRACK);
    putBigEndian(reinterpret_cast<unsigned char*>(message.data()) + 1,
                 static_cast<std::uint32_t>(name.size()));
    message += name;
    return socket.sendAll(message.data(), message.size(), commandTimeoutMs);
}

} // namespace demo_sync::sync
