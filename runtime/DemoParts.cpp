/*
 * Builds the demo's parts in a fixed order from a table of factory functions, gives each its
 * section of the script's "demoparts" object, and deletes them at teardown. initParts makes the
 * window fully transparent while the parts set up, and makes it opaque again only when every part
 * has succeeded. deleteParts frees whatever the map holds, including a part whose init failed.
 * findPartSection returns null when "demoparts" or the part's key is absent, and throws when
 * "demoparts" is present but not an object.
 */
#include "runtime/DemoParts.h"

#include "runtime/Demo.h"

#include "parts/Part.h"
#include "parts/part_Starfield.h"
#include "parts/part_amigafield.h"
#include "parts/part_freedir.h"
#include "parts/part_greets.h"
#include "parts/part_metaballs.h"
#include "parts/part_rings.h"
#include "parts/part_twister.h"
#include "parts/part_zq47video.h"
#include "runtime/DemoScript.h"
#include "runtime/DemoWindow.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

template <typename T> std::unique_ptr<Part> makePart(const std::string& name) {
    return std::make_unique<T>(name);
}

// Each entry pairs a part's name, which is also its key in the parts map and in "demoparts", with
// a function that constructs that part under that name.
struct PartEntry {
    const char* name;
    std::unique_ptr<Part> (*make)(const std::string&);
};

// The build order of the parts, which is not the effector's index order.
constexpr PartEntry buildOrder[] = {
    {"starfield", makePart<part_Starfield>}, {"amigafield", makePart<part_amigafield>},
    {"rings", makePart<part_rings>},         {"freedir", makePart<part_freedir>},
    {"zq47video", makePart<part_zq47video>}, {"metaballs", makePart<part_metaballs>},
    {"twister", makePart<part_twister>},     {"greets", makePart<part_greets>},
};

} // namespace

nlohmann::json* findPartSection(nlohmann::json& script, const std::string& name) {
    auto parts = script.find("demoparts");
    // A missing or null "demoparts" means that no part has a section; only a value of another type
    // is an error.
    if (parts == script.end() || parts->is_null())
        return nullptr;
    if (!parts->is_object())
        throw std::runtime_error("demo script \"" + scriptPath +
                                 "\": key \"demoparts\" is not an object");
    auto section = parts->find(name);
    return section == parts->end() ? nullptr : &*section;
}

void writeLoadingText(std::ostream& out) {
    out << "loading screens for z4ovid" << std::endl;
    static const char dots[] = ".,*'";
    for (int i = 0; i < 120; ++i) {
        // rand() % 4 picks one of the four characters; the terminating null at index 4 is never
        // printed.
        out << dots[std::rand() % 4] << std::flush;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    out << std::endl;
}

bool Demo::initParts() {
    GLFWwindow* window = demoWindow.getHandle();
    glfwSetWindowOpacity(window, 0.0f);
    if (demoWindow.getSettings().windowed)
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);

    writeLoadingText(std::cout);

    for (const PartEntry& entry : buildOrder) {
        std::cout << entry.name << std::endl;
        // Registered before its init, so a part that fails is still deleted at exit.
        Part* part = entry.make(entry.name).release();
        parts[entry.name] = part;
        // A part without a section gets a null one of its own; the script stays as loaded.
        nlohmann::json absent;
        nlohmann::json* section = findPartSection(demoScript, entry.name);
        // A failed init returns at once: the later parts are not built, and the window stays
        // transparent.
        if (!part->init(section ? *section : absent)) {
            std::cerr << "error: the part \"" << entry.name << "\" could not be set up\n";
            return false;
        }
    }
    glfwSetWindowOpacity(window, 1.0f);
    return true;
}

void Demo::deleteParts() {
    for (auto& [name, part] : parts)
        delete part;
    parts.clear();
}
