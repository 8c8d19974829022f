#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The demo script, loaded once by Demo::loadScript; every subsystem reads its own section.
extern nlohmann::json demoScript;
// The file the script was loaded from, and where Demo::saveScript writes it back.
extern std::string scriptPath;
