#pragma once

#include <nlohmann/json_fwd.hpp>

#include <iosfwd>
#include <string>

// The part's entry of "demoparts" in `script`, looked up without inserting anything (a later
// save writes the script as it is); null when the script has no such entry. Throws
// std::runtime_error naming `scriptPath` when "demoparts" is there but not an object.
nlohmann::json* findPartSection(nlohmann::json& script, const std::string& name);

// The start-up line "loading screens for z4ovid", then 120 characters picked at random from
// ".,*'", one a millisecond, and a line end.
void writeLoadingText(std::ostream& out);
