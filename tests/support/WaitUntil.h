#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// Polls `done` every `interval` until it holds or `limit` runs out; whether it held. The suite
// also runs under the sanitizers on loaded machines, where a frame of the player takes several
// times as long as on an idle one, so callers give bounds with that margin: a wait that holds
// returns at once, so the margin costs nothing.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                      std::chrono::milliseconds interval = std::chrono::milliseconds(100)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(interval);
    }
    return false;
}

} // namespace testsupport
