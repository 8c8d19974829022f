#pragma once

#include "runtime/sync/BaseTrack.h"

#include <cstdint>
#include <map>
#include <vector>

namespace demo_sync::sync {

// A key together with its row, as listed by Track::getKeys.
struct TrackKeyEntry {
    double row = 0.0;
    double value = 0.0;
    std::int32_t interpolation = 0;
};

// Keys ordered by row. A key at row 0 always exists (0.0, step until replaced), so every
// positive row has a key at or before it.
class Track : public BaseTrack {
public:
    Track();

    // Inserts or replaces the key at the row, row 0 included.
    void setKey(std::uint32_t row, TrackKey key) override;
    // Removes the key at the row; the row-0 key stays and returns to 0.0, step. Row 4294967295
    // is ignored.
    void deleteKey(std::uint32_t row) override;
    // The key at the row; a row without a key gives a default key (0.0, step).
    const TrackKey& getKey(std::uint32_t row) const override;
    std::size_t getKeyCount() const override { return keys.size(); }
    // Value at a fractional row: 0.0 before row 0, the last key's value past it.
    double getValue(double row) const override;

    // Every key in ascending row order.
    std::vector<TrackKeyEntry> getKeys() const;

private:
    std::map<double, TrackKey> keys;
};

} // namespace demo_sync::sync
