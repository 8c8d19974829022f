#pragma once

#include "tests/support/TempDir.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// The sample production's folder, where the player runs in these tests.
inline const std::string demoDir = DEMO_SOURCE_DIR "/demo";

// The whole content of a file; empty when it cannot be read.
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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

// An encoder stand-in in `dir` that copies the AVI stream it is given after "-i" to the output
// file; its path.
inline std::string writeCopyEncoder(const TempDir& dir) {
    std::string path = dir.write("copy-encoder.sh", "#!/bin/sh\n"
                                                    "in=$2\n"
                                                    "for a; do out=$a; done\n"
                                                    "exec cat \"$in\" > \"$out\"\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

} // namespace testsupport
