#pragma once

#include "platform/net/Socket.h"
#include "runtime/sync/Track.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace demo_sync::sync {

// Owner and registry of every sync track. Tracks come live from a sync-tracker editor over
// TCP, or, without one, from one track file per track in the tracks folder.
class Rocket {
public:
    // How the editor drives playback; the base versions do nothing and return false.
    struct Callbacks {
        virtual ~Callbacks() = default;
        virtual bool setPlaying(bool /*playing*/) { return false; }
        virtual bool isPlaying() { return false; }
        virtual bool setRow(std::uint32_t /*row*/, double /*rowsPerSecond*/) { return false; }
        // The editor set or deleted keys since the last update; called once by that update.
        virtual bool keysChanged() { return false; }
    };

    Rocket(float bpm, float rowsPerBeat);
    Rocket(float bpm, float rowsPerBeat, Callbacks* callbacks);
    Rocket(const Rocket&) = delete;
    Rocket& operator=(const Rocket&) = delete;

    void setCallbacks(Callbacks* newCallbacks) { callbacks = newCallbacks; }
    void setRowRate(float bpm, float rowsPerBeat);
    // Drops every track and stores the folder of the track files; leaves the client unconnected.
    bool reset(const char* folder);
    bool isConnected() const { return connected; }
    // Appends a track holding only its row-0 key and gives the name its index.
    int createTrack(std::string name);

    // Value of the named track at a time in seconds. An unknown name is asked of the editor
    // while connected, else read from its track file; while connected every call also polls.
    double getValue(const char* name, double time);
    double getValue(const std::string& name, double time);
    // Value of the track with that index, 0.0 when no name has it.
    double getValue(int trackIndex, double time);

    // Editor link. connect returns true in every case; isConnected tells whether it came up.
    // When it did not, one line on standard error says where no editor was found, why, and
    // that the track files play instead. A link lost later is reported the same way, once.
    bool connect(const char* folder, const char* remoteServer);
    // Handles the editor's pending commands, then sends the row while playing; false when the
    // link was dropped. Waits only for the rest of a command already begun, and drops the link
    // when it does not come in time. Reports keys changed since the last update, also those
    // that came while values were read, through the callbacks.
    bool update(double time);
    bool sendRow(double time);
    // Closes the link and resumes playback through the callbacks; reports nothing.
    bool disconnect();

    // Track files.
    bool saveTracks();
    int loadTrack(const std::string& name);
    int loadTrack(const char* name);
    std::string trackFileName(const std::string& name) const;
    static std::uint32_t hashTrackName(const char* text, std::uint32_t start,
                                       std::uint32_t multiplier);

private:
    // The polling part of update, without the report; getValue polls with it.
    bool poll(double time);
    bool sendGetTrack(const std::string& name);
    // Applies one command; false, with the reason, when the link must be dropped.
    bool handleCommand(std::uint8_t command, std::string& reason);
    // Drops a link that failed and says so, with the reason and what plays from now on.
    void dropLink(const std::string& reason);
    // Where tracks not received from the editor come from, for the messages.
    std::string trackFilesPlace() const;
    std::string trackPath(const std::string& name) const;

    std::vector<Track> tracks;
    std::map<std::string, int> nameMap;
    bool connected = false;
    double rowsPerSecond = 0.0;
    std::string tracksFolder;
    // Host and port of the editor last connected to, for the messages.
    std::string editorAddress;
    platform::net::Socket socket;
    std::uint32_t lastRow = 0;
    bool keysChangedSinceUpdate = false;
    Callbacks* callbacks = nullptr;
};

} // namespace demo_sync::sync

// The client created at start-up; owned by the demo.
extern sync::Rocket* syncRocket;
