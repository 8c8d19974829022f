#pragma once

#include "tests/support/TempDir.h"

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// The sample production's folder, where the player runs in these tests.
inline const std::string demoDir = DEMO_SOURCE_DIR "/demo";

// The sample production's script as it stands.
inline nlohmann::json sampleScript() {
    std::ifstream in(demoDir + "/script.json");
    return nlohmann::json::parse(in);
}

// The sample production in production mode for `duration` seconds, windowed at the given size,
// started at once, without vsync and without video export.
inline nlohmann::json smallProductionScript(double duration, int width = 160, int height = 90) {
    nlohmann::json script = sampleScript();
    script["prodMode"] = true;
    script["duration"] = duration;
    script["window"]["width"] = width;
    script["window"]["height"] = height;
    script["window"]["autostart"] = true;
    script["window"]["windowed"] = true;
    script["window"]["vsync"] = false;
    script["videoExport"]["doExport"] = false;
    return script;
}

// One key of a track file.
struct TrackKey {
    std::uint32_t row;
    float value;
    std::uint8_t interpolation; // 0 step, 1 linear
};

// A track file: the key count, then each key's row, value and interpolation, little-endian.
inline std::string trackFile(const std::vector<TrackKey>& keys) {
    std::string bytes(4, '\0');
    const auto count = static_cast<std::uint32_t>(keys.size());
    std::memcpy(bytes.data(), &count, 4);
    for (const TrackKey& key : keys) {
        char record[9];
        std::memcpy(record, &key.row, 4);
        std::memcpy(record + 4, &key.value, 4);
        record[8] = static_cast<char>(key.interpolation);
        bytes.append(record, sizeof record);
    }
    return bytes;
}

// Copies the sample production's track files into `dir`, where a test then replaces some.
inline void copySampleTracks(const TempDir& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(demoDir + "/tracks"))
        std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
}

// Turns the script's video export on: `fps` frames a second through the encoder program with
// `params` into `outFile`.
inline void exportVideo(nlohmann::json& script, int fps, const std::string& encoder,
                        const std::string& params, const std::string& outFile) {
    nlohmann::json& videoExport = script["videoExport"];
    videoExport["doExport"] = true;
    videoExport["targetFPS"] = fps;
    videoExport["execPath"] = encoder;
    videoExport["params"] = params;
    videoExport["outFile"] = outFile;
}

// Parameters of a lossless export through ffmpeg, quiet unless something goes wrong.
inline const std::string losslessParams = "-loglevel error -c:v ffv1 -c:a pcm_s16le";

// Whether `tmp` holds a folder that the exporter made for its FIFO. Other libraries of the
// player may leave folders of their own there (PulseAudio's without XDG_RUNTIME_DIR).
inline bool fifoFolderLeft(const std::filesystem::path& tmp) {
    for (const auto& entry : std::filesystem::directory_iterator(tmp))
        if (entry.path().filename().string().rfind("demoplayer-", 0) == 0)
            return true;
    return false;
}

// An encoder stand-in in `dir` that copies the AVI stream it is given after "-i" to the output
// file; its path.
inline std::string writeCopyEncoder(const TempDir& dir) {
    return writeExecutable(dir, "copy-encoder.sh",
                           "#!/bin/sh\n"
                           "in=$2\n"
                           "for a; do out=$a; done\n"
                           "exec cat \"$in\" > \"$out\"\n");
}

// How a run of the player ended and what it wrote.
struct PlayerRun {
    int code = -1;
    std::string out, err;
};

// When this test program started: CTest's time-out of a test counts from there.
inline const std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();

// The bound of a wait for something that must come (a run's end, a file that grows): what is
// left of the 1200 s that CTest gives a GL test, less two minutes to report a hang with the
// player's output; two minutes at least, in a program that runs many tests. Under the sanitizers
// on a loaded machine one run of the player can take many minutes, and a test's runs add up.
inline std::chrono::seconds timeLeft() {
    using namespace std::chrono;
    const auto taken = duration_cast<seconds>(steady_clock::now() - programStart);
    return std::max(seconds(1080) - taken, seconds(120));
}

// The player on a script file, from the sample production's folder, asked to end (SIGTERM) after
// timeLeft() and killed a minute later: a hang, not a slow run. Its output goes to files in
// `dir`. `environment` is put before the command as `env` takes it ("-u DISPLAY", "VAR=value").
inline PlayerRun runPlayer(const TempDir& dir, const std::string& scriptFile,
                           const std::string& environment = "") {
    PlayerRun run;
    const std::string out = dir.file("stdout.txt"), err = dir.file("stderr.txt");
    const std::string command = "cd '" + demoDir + "' && env " + environment + " timeout -k 60 " +
                                std::to_string(timeLeft().count()) +
                                " '" DEMO_BINARY_DIR "/demoplayer' '" + scriptFile + "' >'" + out +
                                "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = slurp(out);
    run.err = slurp(err);
    return run;
}

// The whole "00db" chunks (the frames) of an AVI stream, in order; a chunk cut short by the end
// of the stream is not one.
inline std::vector<std::string> videoFrames(const std::string& avi) {
    std::vector<std::string> frames;
    std::size_t at = avi.find("movi");
    while (at != std::string::npos) {
        at = avi.find("00db", at);
        if (at == std::string::npos || at + 8 > avi.size())
            break;
        std::uint32_t size = 0;
        std::memcpy(&size, avi.data() + at + 4, 4);
        if (at + 8 + size > avi.size())
            break;
        frames.push_back(avi.substr(at + 8, size));
        at += 8 + size;
    }
    return frames;
}

// The mean byte level of a frame.
inline double meanLevel(const std::string& frame) {
    double sum = 0.0;
    for (unsigned char c : frame)
        sum += c;
    return frame.empty() ? 0.0 : sum / frame.size();
}

} // namespace testsupport
