/*
 * Stores the part's name; the base init and render return false until a part overrides them.
 */
#include "parts/Part.h"

#include <nlohmann/json.hpp>

Part::Part(std::string name) : name(std::move(name)) {}

bool Part::init(nlohmann::json&) {
    return false;
}

bool Part::render(double) {
    return false;
}
