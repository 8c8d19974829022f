#include "runtime/sync/Rocket.h"

#include <utility>

sync::Rocket* syncRocket = nullptr;

namespace demo_sync::sync {

namespace {

// Single precision on purpose: 125 bpm at 4 rows per beat is 8.333333015... rows per second,
// and the editor's rows line up with that figure.
double rowRate(float bpm, float rowsPerBeat) {
    return static_cast<double>(bpm / 60.0f * rowsPerBeat);
}

} // namespace

Rocket::Rocket(float bpm, float rowsPerBeat) : Rocket(bpm, rowsPerBeat, nullptr) {}

Rocket::Rocket(float bpm, float rowsPerBeat, Callbacks* callbacks)
    : rowsPerSecond(rowRate(bpm, rowsPerBeat)), callbacks(callbacks) {}

void Rocket::setRowRate(float bpm, float rowsPerBeat) {
    rowsPerSecond = rowRate(bpm, rowsPerBeat);
}

bool Rocket::reset(const char* folder) {
    socket.close();
    connected = false;
    keysChangedSinceUpdate = false;
    tracksFolder = folder ? folder : "";
    tracks.clear();
    nameMap.clear();
    return true;
}

int Rocket::createTrack(std::string name) {
    int index = static_cast<int>(tracks.size());
    nameMap[std::move(name)] = index;
    tracks.emplace_back();
    return index;
}

double Rocket::getValue(const char* name, double time) {
    return getValue(std::string(name), time);
}

double Rocket::getValue(const std::string& name, double time) {
    int index;
    if (auto it = nameMap.find(name); it != nameMap.end()) {
        index = it->second;
    } else if (connected) {
        // A failed request drops the link, and the track comes from its file.
        index = sendGetTrack(name) ? createTrack(name) : loadTrack(name);
    } else {
        index = loadTrack(name);
    }
    if (connected) {
        poll(time);
    }
    if (index < 0) {
        return 0.0;
    }
    return tracks[static_cast<std::size_t>(index)].getValue(time * rowsPerSecond);
}

double Rocket::getValue(int trackIndex, double time) {
    for (const auto& [name, index] : nameMap) {
        if (index == trackIndex) {
            return getValue(name, time);
        }
    }
    return 0.0;
}

} // namespace demo_sync::sync
