// Cost of sync::Rocket::getValue on a track read from a file, against the number of keys.
#include "runtime/sync/Rocket.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void putLittleEndian(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>(value >> shift);
    }
}

// A track file of `count` linear keys, one every 4 rows, in a fresh folder.
std::filesystem::path writeTrack(const sync::Rocket& rocket, const std::string& name, int count) {
    auto folder = std::filesystem::temp_directory_path() /
                  ("bench_sync_" + std::to_string(count) + "_" +
                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    std::string bytes;
    putLittleEndian(bytes, static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        float value = static_cast<float>(i % 97);
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        putLittleEndian(bytes, static_cast<std::uint32_t>(i) * 4);
        putLittleEndian(bytes, bits);
        bytes += static_cast<char>(1);
    }
    std::ofstream(folder / rocket.trackFileName(name), std::ios::binary) << bytes;
    return folder;
}

void getValue(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    sync::Rocket rocket(125, 4);
    auto folder = writeTrack(rocket, "bench#track", keys);
    rocket.reset(folder.c_str());
    rocket.getValue("bench#track", 0.0); // loads the file
    const double lastTime = keys * 4.0 / (125.0 / 60.0 * 4.0);
    double time = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rocket.getValue("bench#track", time));
        // Walk the whole track with a step unrelated to the key spacing.
        time += 0.7371;
        if (time > lastTime) {
            time -= lastTime;
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(getValue)->Arg(10)->Arg(10000);

BENCHMARK_MAIN();
