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
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

namespace {

// The build order of the parts, which is not the effector's index order.
constexpr const char* buildOrder[] = {"starfield", "amigafield", "rings",   "freedir",
                                      "zq47video", "metaballs",  "twister", "greets"};

std::unique_ptr<Part> makePart(const std::string& name) {
    if (name == "starfield")
        return std::make_unique<part_Starfield>(name);
    if (name == "amigafield")
        return std::make_unique<part_amigafield>(name);
    if (name == "freedir")
        return std::make_unique<part_freedir>(name);
    if (name == "rings")
        return std::make_unique<part_rings>(name);
    if (name == "zq47video")
        return std::make_unique<part_zq47video>(name);
    if (name == "metaballs")
        return std::make_unique<part_metaballs>(name);
    if (name == "twister")
        return std::make_unique<part_twister>(name);
    if (name == "greets")
        return std::make_unique<part_greets>(name);
    return nullptr;
}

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

    for (const char* name : buildOrder) {
        std::cout << name << std::endl;
        std::unique_ptr<Part> part = makePart(name);
        if (!part)
            continue;
        // Registered before its init, so a part that fails is still deleted at exit.
        Part* registered = part.release();
        parts[name] = registered;
        if (!registered->init(demoScript["demoparts"][name]))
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
