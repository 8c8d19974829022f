#include "runtime/sync/Track.h"

#include <iterator>

namespace demo_sync::sync {

namespace {

// Weight of the next key for the fraction t of a segment of the given kind.
double weight(std::int32_t interpolation, double t) {
    switch (static_cast<Interpolation>(interpolation)) {
    case Interpolation::Step:
        return 0.0;
    case Interpolation::Smooth:
        return t * t * (3.0 - 2.0 * t);
    case Interpolation::Ramp:
        return t * t;
    case Interpolation::Linear:
    default:
        return t;
    }
}

} // namespace

Track::Track() {
    keys.emplace(0.0, TrackKey{});
}

void Track::setKey(std::uint32_t row, TrackKey key) {
    keys[static_cast<double>(row)] = key;
}

void Track::deleteKey(std::uint32_t row) {
    if (row == 0xFFFFFFFFu) {
        return;
    }
    // The row-0 key stays, as a new track holds it: the editor shows the deleted key as 0.0,
    // and the picture and the saved file must agree with it.
    if (row == 0) {
        keys[0.0] = TrackKey{};
        return;
    }
    keys.erase(static_cast<double>(row));
}

const TrackKey& Track::getKey(std::uint32_t row) const {
    auto it = keys.find(static_cast<double>(row));
    return it != keys.end() ? it->second : defaultKey;
}

double Track::getValue(double row) const {
    if (row < 0.0) {
        return 0.0;
    }
    if (row == 0.0) {
        return keys.begin()->second.value;
    }
    auto next = keys.upper_bound(row);
    if (next == keys.end()) {
        return std::prev(next)->second.value;
    }
    auto key = std::prev(next);
    double t = (row - key->first) / (next->first - key->first);
    t = weight(key->second.interpolation, t);
    return (next->second.value - key->second.value) * t + key->second.value;
}

std::vector<TrackKeyEntry> Track::getKeys() const {
    std::vector<TrackKeyEntry> list;
    list.reserve(keys.size());
    for (const auto& [row, key] : keys) {
        list.push_back({row, key.value, key.interpolation});
    }
    return list;
}

} // namespace demo_sync::sync
