#pragma once

#include "runtime/sync/Rocket.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

// The sample production's track files (working directory demo/) with some tracks replaced by
// one constant key each; the sync client reads them until the guard goes.
class TrackOverride {
public:
    TrackOverride(std::initializer_list<std::pair<const char*, float>> values) {
        for (const auto& entry : std::filesystem::directory_iterator("tracks"))
            std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
        for (const auto& [name, value] : values) {
            // Count, then row (u32), value (f32) and interpolation (u8), little-endian.
            std::string bytes(13, '\0');
            bytes[0] = 1;
            std::memcpy(&bytes[8], &value, sizeof value);
            dir.write(syncRocket->trackFileName(name), bytes);
        }
        syncRocket->reset(dir.path().string().c_str());
    }
    ~TrackOverride() { syncRocket->reset("tracks"); }
    TrackOverride(const TrackOverride&) = delete;
    TrackOverride& operator=(const TrackOverride&) = delete;

private:
    testsupport::TempDir dir;
};
