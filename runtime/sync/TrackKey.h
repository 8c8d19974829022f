#pragma once

#include <cstdint>

// <unistd.h> declares the function ::sync(), which a namespace of that name at global scope
// would collide with (libstdc++ pulls that header into most translation units). The namespace
// therefore lives inside demo_sync, and the using-directive makes sync::Name reachable from
// any scope: a name before "::" is looked up among namespaces and types only.
namespace demo_sync::sync {}
using namespace demo_sync;

namespace demo_sync::sync {

// How the segment that starts at a key blends towards the next key.
enum class Interpolation : std::int32_t {
    Step = 0,
    Linear = 1,
    Smooth = 2,
    Ramp = 3,
};

// A keyframe: its value and the interpolation of the segment it starts. The interpolation is
// kept as the raw integer that arrived, so unknown kinds survive a save; they read as linear.
struct TrackKey {
    double value = 0.0;
    std::int32_t interpolation = static_cast<std::int32_t>(Interpolation::Step);
};

} // namespace demo_sync::sync
