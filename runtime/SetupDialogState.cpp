/*
 * Derives the setup dialog's resolution, bit-depth and refresh-rate lists from one monitor's GLFW
 * modes and keeps the selection indices in step with them. makeSetupDialogState fills the starting
 * choices. updateSetupDialogLists runs each frame and calls rebuild only when the monitor,
 * resolution or bpp selection differs from its previous value. rebuild refills the lists through
 * collectModes and relabels them through rebuildLabels. It then stores the current selections as
 * the previous ones, so the next frame sees no change.
 */
#include "runtime/SetupDialogState.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>

namespace {

glm::ivec2 modeSize(const GLFWvidmode& mode) {
    return {mode.width, mode.height};
}
glm::ivec3 modeBits(const GLFWvidmode& mode) {
    return {mode.redBits, mode.greenBits, mode.blueBits};
}

template <typename T> bool contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Every distinct size of the monitor, and the bit depths and refresh rates at the chosen size,
// in GLFW's order.
void collectModes(SetupDialogState& state, const MonitorInfo& monitor) {
    for (const GLFWvidmode* mode : monitor.modes) {
        glm::ivec2 size = modeSize(*mode);
        if (!contains(state.resolutions, size))
            state.resolutions.push_back(size);
        // Only modes of exactly the chosen size add bit depths and rates. Example: 1920x1080@60,
        // 1920x1080@144 and 1280x720@60, with size 1920x1080, give resolutions [1920x1080,
        // 1280x720] and rates {60, 144}.
        if (size == state.size) {
            glm::ivec3 bits = modeBits(*mode);
            if (!contains(state.bitDepths, bits))
                state.bitDepths.push_back(bits);
            state.refreshRates.insert(mode->refreshRate);
        }
    }
}

void rebuildLabels(SetupDialogState& state) {
    state.resolutionLabels.clear();
    for (size_t i = 0; i < state.resolutions.size(); ++i) {
        const glm::ivec2& r = state.resolutions[i];
        state.resolutionLabels[int(i)] = std::to_string(r.x) + "x" + std::to_string(r.y);
    }
    state.bppLabels.clear();
    for (size_t i = 0; i < state.bitDepths.size(); ++i) {
        const glm::ivec3& b = state.bitDepths[i];
        // Appended piece by piece: g++ 12 warns falsely on "literal" + std::string chains.
        std::string label = "R";
        label += std::to_string(b.r);
        label += "G";
        label += std::to_string(b.g);
        label += "B";
        label += std::to_string(b.b);
        label += " (";
        label += std::to_string(b.r + b.g + b.b);
        label += " bpp)";
        state.bppLabels[int(i)] = label;
    }
    state.refreshLabels.clear();
    // Refresh labels are keyed by the rate itself, not by an index, so the dialog's combo hands
    // back a rate in hz.
    for (int rate : state.refreshRates)
        state.refreshLabels[rate] = std::to_string(rate) + " hz";
}

void rebuild(SetupDialogState& state, const MonitorInfo& monitor, bool resolutionChanged) {
    state.resolutions.clear();
    // Resolutions are always collected again. Without a new size, collectModes only appends bit
    // depths and rates not yet listed.
    if (resolutionChanged) {
        state.bitDepths.clear();
        state.refreshRates.clear();
    }
    collectModes(state, monitor);

    auto found = std::find(state.resolutions.begin(), state.resolutions.end(), state.size);
    if (found == state.resolutions.end() && !state.resolutions.empty()) {
        // The current mode is not among the listed modes: fall back to the first listed size
        // so that the selection, the bit depths and the refresh rates describe a real mode.
        state.size = state.resolutions.front();
        state.resolutions.clear();
        state.bitDepths.clear();
        state.refreshRates.clear();
        collectModes(state, monitor);
        found = state.resolutions.begin();
    }
    rebuildLabels(state);

    // With no modes, found equals begin, so the index is 0.
    state.selectedResolution = int(found - state.resolutions.begin());
    // The last bit depth and the highest rate (the set is ordered) are chosen. An empty list gives
    // -1, which for the rate means no preference.
    state.selectedBpp = int(state.bitDepths.size()) - 1;
    state.refreshRate = state.refreshRates.empty() ? -1 : *state.refreshRates.rbegin();
    state.previousResolution = state.selectedResolution;
    state.previousBpp = state.selectedBpp;
    state.previousMonitor = state.selectedMonitor;
}

} // namespace

SetupDialogState makeSetupDialogState(const std::vector<MonitorInfo>& monitors, glm::ivec2 size,
                                      bool windowed, bool vsync, bool renderToVideo, float scale) {
    SetupDialogState state;
    const GLFWvidmode& current = *monitors.front().currentMode;
    // Example: size (0, 720) has a zero component, so the first monitor's current mode is taken.
    state.size = (size.x != 0 && size.y != 0) ? size : modeSize(current);
    state.bits = modeBits(current);
    state.scale = scale;
    state.vsync = vsync;
    state.renderToVideo = renderToVideo;
    state.windowed = windowed;
    for (const MonitorInfo& monitor : monitors)
        state.monitorLabels.push_back(monitor.label);
    return state;
}

bool updateSetupDialogLists(SetupDialogState& state, const std::vector<MonitorInfo>& monitors) {
    if (state.selectedMonitor < 0 || state.selectedMonitor >= int(monitors.size()))
        return false;
    const MonitorInfo& monitor = monitors[state.selectedMonitor];
    bool monitorChanged = state.selectedMonitor != state.previousMonitor;
    // previousResolution -1 forces resolutionChanged, so rebuild also clears the old monitor's bit
    // depths and rates.
    if (monitorChanged) {
        state.size = modeSize(*monitor.currentMode);
        state.bits = modeBits(*monitor.currentMode);
        state.selectedResolution = 0;
        state.selectedBpp = 0;
        state.refreshRate = 0;
        state.previousResolution = -1;
        state.previousBpp = -1;
    }
    bool resolutionChanged = state.selectedResolution != state.previousResolution;
    if (!monitorChanged && !resolutionChanged && state.selectedBpp == state.previousBpp)
        return false;
    rebuild(state, monitor, resolutionChanged);
    return true;
}
