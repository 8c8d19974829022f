#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

struct GLFWmonitor;
struct GLFWvidmode;

// One connected monitor as the setup dialog lists it. The mode pointers point into GLFW's
// arrays, valid while GLFW is initialised and the monitors are unchanged.
struct MonitorInfo {
    GLFWmonitor* handle = nullptr;
    std::string label;
    const GLFWvidmode* currentMode = nullptr;
    std::vector<const GLFWvidmode*> modes;
};

// The setup dialog's choices and the lists derived from them.
struct SetupDialogState {
    int selectedMonitor = 0;
    int previousMonitor = -1; // the first frame counts as a monitor change
    glm::ivec2 size{0};
    glm::ivec3 bits{0};
    float scale = 1.0f;
    int selectedResolution = 0;
    int previousResolution = 0;
    int selectedBpp = 0;
    int previousBpp = 0;
    int refreshRate = -1; // no preference
    bool vsync = false;
    bool renderToVideo = false;
    bool windowed = false;
    std::vector<std::string> monitorLabels;
    std::vector<glm::ivec2> resolutions;
    std::vector<glm::ivec3> bitDepths;
    std::set<int> refreshRates;
    std::map<int, std::string> resolutionLabels;
    std::map<int, std::string> bppLabels;
    std::map<int, std::string> refreshLabels;
};

// Starting state: the size argument when both components are non-zero, else the first
// monitor's current mode; colour bits of the first monitor's current mode. Needs at least
// one monitor.
SetupDialogState makeSetupDialogState(const std::vector<MonitorInfo>& monitors, glm::ivec2 size,
                                      bool windowed, bool vsync, bool renderToVideo, float scale);

// The per-frame list upkeep of the dialog: a monitor change takes that monitor's current mode,
// then the lists are rebuilt when the monitor, resolution or bpp selection changed.
// Returns true when the lists were rebuilt.
bool updateSetupDialogLists(SetupDialogState& state, const std::vector<MonitorInfo>& monitors);
