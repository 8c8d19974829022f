#pragma once

#include "runtime/sync/TrackKey.h"

#include <cstddef>
#include <cstdint>

namespace demo_sync::sync {

// Interface of a keyframed track; the base holds no keys and reads 0.0 everywhere.
class BaseTrack {
public:
    virtual ~BaseTrack() = default;

    virtual void setKey(std::uint32_t, TrackKey) {}
    virtual void deleteKey(std::uint32_t) {}
    virtual const TrackKey& getKey(std::uint32_t) const { return defaultKey; }
    virtual std::size_t getKeyCount() const { return 0; }
    virtual double getValue(double) const { return 0.0; }

protected:
    static constexpr TrackKey defaultKey{};
};

} // namespace demo_sync::sync
