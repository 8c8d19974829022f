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

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

template <typename T> std::unique_ptr<Part> makePart(const std::string& name) {
    return std::make_unique<T>(name);
}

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

bool Demo::initParts() {
    GLFWwindow* window = demoWindow.getHandle();
    glfwSetWindowOpacity(window, 0.0f);
    if (demoWindow.getSettings().windowed)
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);

    std::cout << "loading screens for z4ovid" << std::endl;
    static const char dots[] = ".,*'";
    for (int i = 0; i < 120; ++i) {
        std::cout << dots[std::rand() % 4] << std::flush;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::cout << std::endl;

    for (const PartEntry& entry : buildOrder) {
        std::cout << entry.name << std::endl;
        // Registered before its init, so a part that fails is still deleted at exit.
        Part* part = entry.make(entry.name).release();
        parts[entry.name] = part;
        if (!part->init(demoScript["demoparts"][entry.name]))
            return false;
    }
    glfwSetWindowOpacity(window, 1.0f);
    return true;
}

void Demo::deleteParts() {
    for (auto& [name, part] : parts)
        delete part;
    parts.clear();
}
