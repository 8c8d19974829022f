// The editor link of sync::Rocket: greeting, commands in both directions, row sending.
#include "runtime/sync/Rocket.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <utility>
#include <vector>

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

using Failure = platform::net::Socket::Failure;

std::string seconds(int milliseconds) {
    return std::to_string(milliseconds / 1000) + " s";
}

// Bytes from a peer as a quoted text, each byte outside printable ASCII as \xNN.
std::string quoted(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out + '"';
}

// Connects to one address and exchanges greetings; empty when an editor answered, else why
// this address gave none.
std::string greet(platform::net::Socket& link, const platform::net::Endpoint& endpoint) {
    if (!link.connect(endpoint, connectTimeoutMs)) {
        return link.failure() == Failure::timedOut
                   ? "no answer to connect in " + seconds(connectTimeoutMs)
                   : link.failureText();
    }
    if (!link.sendAll(clientGreeting.data(), clientGreeting.size(), greetingTimeoutMs)) {
        return "greeting not taken: " + link.failureText();
    }
    char reply[editorGreeting.size()];
    if (!link.receiveAll(reply, sizeof reply, greetingTimeoutMs)) {
        switch (link.failure()) {
        case Failure::timedOut:
            return "no answer to the greeting in " + seconds(greetingTimeoutMs);
        case Failure::closedByPeer:
            return "it closed the link without answering the greeting";
        default:
            return "greeting: " + link.failureText();
        }
    }
    if (std::string_view(reply, sizeof reply) != editorGreeting) {
        return "it answered the greeting with " + quoted({reply, sizeof reply}) +
               ", not as a sync editor does";
    }
    return {};
}

// Why a receive of the editor's command failed, for the message of the lost link.
std::string receiveFailure(const platform::net::Socket& link) {
    switch (link.failure()) {
    case Failure::timedOut:
        return "it stalled inside a command for " + seconds(commandTimeoutMs);
    case Failure::closedByPeer:
        return "it closed the link";
    default:
        return "the link failed: " + link.failureText();
    }
}

// Why a send to the editor failed, for the message of the lost link.
std::string sendFailure(const platform::net::Socket& link) {
    switch (link.failure()) {
    case Failure::timedOut:
        return "it took nothing we sent for " + seconds(commandTimeoutMs);
    case Failure::closedByPeer:
        return "it closed the link";
    default:
        return "the link failed: " + link.failureText();
    }
}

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
    editorAddress = host + ":" + port;
    std::string lookupError;
    const auto endpoints = platform::net::resolve(host, port, &lookupError);
    // Each address tried may fail its own way (localhost is often ::1, then 127.0.0.1).
    std::vector<std::string> reasons;
    if (endpoints.empty()) {
        reasons.push_back("name lookup: " + lookupError);
    }
    for (const auto& endpoint : endpoints) {
        platform::net::Socket attempt;
        std::string reason = greet(attempt, endpoint);
        if (reason.empty()) {
            socket = std::move(attempt);
            connected = true;
            return true;
        }
        if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) {
            reasons.push_back(std::move(reason));
        }
    }
    // Silence here would leave a demo maker believing the show is live.
    std::string line = "sync: no editor at " + editorAddress + " (";
    for (std::size_t i = 0; i < reasons.size(); ++i) {
        line += (i ? "; " : "") + reasons[i];
    }
    line += "); playing " + trackFilesPlace() + ", not retrying\n";
    std::cerr << line;
    return true;
}

std::string Rocket::trackFilesPlace() const {
    return tracksFolder.empty() ? std::string("the track files in the working folder")
                                : "the track files in \"" + tracksFolder + "\"";
}

void Rocket::dropLink(const std::string& reason) {
    // The client never connects again: the line says so, once, when the link goes.
    std::cerr << "sync: lost the editor at " + editorAddress + " (" + reason +
                     "); playing on with the keys it sent, other tracks from " + trackFilesPlace() +
                     "; no reconnection\n";
    disconnect();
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
        if (!socket.receiveAll(&command, 1)) {
            dropLink(receiveFailure(socket));
            return false;
        }
        if (std::string reason; !handleCommand(command, reason)) {
            dropLink(reason);
            return false;
        }
    }
    if (callbacks && callbacks->isPlaying()) {
        return sendRow(time);
    }
    return true;
}

bool Rocket::handleCommand(std::uint8_t command, std::string& reason) {
    CommandReader read(socket);
    switch (command) {
    case SET_KEY: {
        std::uint32_t index, row, bits;
        std::uint8_t interpolation;
        if (!read.u32(index) || !read.u32(row) || !read.u32(bits) || !read.u8(interpolation)) {
            reason = receiveFailure(socket);
            return false;
        }
        // The index comes from the peer: one we never registered ends the link.
        if (index >= tracks.size()) {
            reason = "it set a key on track " + std::to_string(index) + ", never asked for";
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
            reason = receiveFailure(socket);
            return false;
        }
        if (index >= tracks.size()) {
            reason = "it deleted a key of track " + std::to_string(index) + ", never asked for";
            return false;
        }
        tracks[index].deleteKey(row);
        keysChangedSinceUpdate = true;
        return true;
    }
    case SET_ROW: {
        std::uint32_t row;
        if (!read.u32(row)) {
            reason = receiveFailure(socket);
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
            reason = receiveFailure(socket);
            return false;
        }
        if (callbacks) {
            callbacks->setPlaying(flag == 0);
        }
        return true;
    }
    case SAVE_TRACKS:
        if (!saveTracks()) {
            reason = "saving the track files it asked for failed";
            return false;
        }
        return true;
    case GET_TRACK:
        reason = "it asked for a track, which only the player does";
        return false;
    default:
        reason = "it sent the unknown command " + std::to_string(command);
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
        dropLink(sendFailure(socket));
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
    if (!socket.sendAll(message.data(), message.size(), commandTimeoutMs)) {
        dropLink(sendFailure(socket));
        return false;
    }
    return true;
}

} // namespace demo_sync::sync
