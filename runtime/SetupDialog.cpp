// The setup dialog: before the demo window opens, the viewer picks monitor, mode, windowed,
// vsync and video export in a small undecorated window of its own.
#include "runtime/DemoWindow.h"
#include "runtime/GlfwError.h"
#include "runtime/ImguiContext.h"
#include "runtime/QuitRequests.h"
#include "runtime/SetupDialogState.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const dialogTitle = "Quorvane :: trelkin - Jan  7 2022 :: setup";

std::vector<MonitorInfo> listMonitors() {
    std::vector<MonitorInfo> monitors;
    int count = 0;
    GLFWmonitor** handles = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i) {
        MonitorInfo info;
        info.handle = handles[i];
        int x = 0;
        int y = 0;
        glfwGetMonitorPos(handles[i], &x, &y);
        const char* name = glfwGetMonitorName(handles[i]);
        info.label = std::string(name ? name : "") + " (" + std::to_string(x) + ", " +
                     std::to_string(y) + ")";
        info.currentMode = glfwGetVideoMode(handles[i]);
        int modeCount = 0;
        const GLFWvidmode* modes = glfwGetVideoModes(handles[i], &modeCount);
        for (int m = 0; m < modeCount; ++m)
            info.modes.push_back(&modes[m]);
        if (info.currentMode)
            monitors.push_back(info);
    }
    return monitors;
}

// True when GLFW's monitor list no longer matches `monitors`: a monitor was connected or
// disconnected during the dialog, which frees the records' handles and modes.
bool monitorsChanged(const std::vector<MonitorInfo>& monitors) {
    int count = 0;
    GLFWmonitor** handles = glfwGetMonitors(&count);
    std::vector<GLFWmonitor*> usable;
    for (int i = 0; i < count; ++i)
        if (glfwGetVideoMode(handles[i]))
            usable.push_back(handles[i]);
    if (usable.size() != monitors.size())
        return true;
    for (size_t i = 0; i < usable.size(); ++i)
        if (usable[i] != monitors[i].handle)
            return true;
    return false;
}

// Keeps the records in step with GLFW's monitors; after a change the dialog starts over on the
// first monitor, as on its first frame. True when the list changed; it may now be empty.
bool followMonitors(SetupDialogState& state, std::vector<MonitorInfo>& monitors) {
    if (!monitorsChanged(monitors))
        return false;
    monitors = listMonitors();
    state.monitorLabels.clear();
    for (const MonitorInfo& monitor : monitors)
        state.monitorLabels.push_back(monitor.label);
    state.selectedMonitor = 0;
    state.previousMonitor = -1;
    if (monitors.empty())
        std::fprintf(stderr, "setup: no monitor found\n");
    return true;
}

// A combo over `labels` (key to text); returns the clicked key.
std::optional<int> combo(const char* label, const std::map<int, std::string>& labels,
                         int selected) {
    std::optional<int> clicked;
    auto preview = labels.find(selected);
    if (ImGui::BeginCombo(label, preview != labels.end() ? preview->second.c_str() : "")) {
        for (const auto& [index, text] : labels) {
            bool isSelected = index == selected;
            if (ImGui::Selectable(text.c_str(), isSelected))
                clicked = index;
            if (isSelected)
                ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    return clicked;
}

// The dialog's widgets for one frame; true when the button was pressed.
bool showDialog(SetupDialogState& state, const std::vector<MonitorInfo>& monitors) {
    std::map<int, std::string> monitorLabels;
    for (size_t i = 0; i < state.monitorLabels.size(); ++i)
        monitorLabels[int(i)] = state.monitorLabels[i];
    if (auto clicked = combo("monitor", monitorLabels, state.selectedMonitor))
        state.selectedMonitor = *clicked;

    updateSetupDialogLists(state, monitors);

    if (auto clicked = combo("resolution", state.resolutionLabels, state.selectedResolution)) {
        state.selectedResolution = *clicked;
        state.size = state.resolutions[*clicked];
    }
    if (auto clicked = combo("bpp", state.bppLabels, state.selectedBpp)) {
        state.selectedBpp = *clicked;
        state.bits = state.bitDepths[*clicked];
    }
    if (auto clicked = combo("refresh rate", state.refreshLabels, state.refreshRate))
        state.refreshRate = *clicked;

    ImGui::Checkbox("windowed", &state.windowed);
    ImGui::SameLine();
    ImGui::Checkbox("vsync", &state.vsync);
    ImGui::SameLine();
    ImGui::Checkbox("render to video", &state.renderToVideo);

    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.7f, 0.1f, 0.1f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(1.0f, 0.2f, 0.2f, 1.0f));
    bool pressed = ImGui::Button("RUUUUUUUUUUUUUUUUN", ImGui::GetContentRegionAvail());
    ImGui::PopStyleColor(2);
    return pressed;
}

// Runs the dialog window until the button is pressed (true) or the dialog is closed or a quit
// signal comes (false).
// Returns false with `created` false, having said why, when the window cannot be made.
bool runDialog(SetupDialogState& state, std::vector<MonitorInfo>& monitors, bool& created) {
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, GLFW_TRUE);
    GLFWwindow* window = nullptr;
    {
        // The failure line tells GLFW's reason; its error line is held back, so it is told once.
        GlfwErrorHold hold;
        window = glfwCreateWindow(480, 320, dialogTitle, nullptr, nullptr);
        if (!window)
            std::fprintf(stderr, "setup: the dialog window cannot be opened%s\n",
                         glfwFailureReason().c_str());
    }
    created = window != nullptr;
    if (!window)
        return false;
    glfwSetWindowAttrib(window, GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, GLFW_FALSE);

    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    int areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
    glfwGetMonitorWorkarea(glfwGetPrimaryMonitor(), &areaX, &areaY, &areaWidth, &areaHeight);
    glfwSetWindowPos(window, areaX + (areaWidth - width) / 2, areaY + (areaHeight - height) / 2);

    // libepoxy resolves the GL entry points of the current context on first use.
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    ImguiContext ui;
    ui.init(window, 0);

    bool pressed = false;
    bool open = true;
    bool sizeSet = false;
    while (!glfwWindowShouldClose(window) && !pressed && open && QuitRequests::counted() == 0) {
        int fbWidth = 0;
        int fbHeight = 0;
        glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
        glViewport(0, 0, fbWidth, fbHeight);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);

        ui.newFrame();
        if (followMonitors(state, monitors) && monitors.empty()) {
            if (ui.isInitialised())
                ImGui::EndFrame();
            break;
        }
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        if (!sizeSet) {
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            sizeSet = true;
        }
        if (ImGui::Begin(dialogTitle, &open,
                         ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoCollapse))
            pressed = showDialog(state, monitors);
        ImGui::End();
        ui.render();
        glfwSwapBuffers(window);
        glfwPollEvents();
        // A choice made on a list that has just changed is not taken: the viewer sees the new
        // list first.
        if (followMonitors(state, monitors)) {
            pressed = false;
            if (monitors.empty())
                break;
        }
    }

    ui.shutdown();
    glfwDestroyWindow(window);
    return pressed;
}

} // namespace

bool DemoWindow::setup(double aspect, bool autostart, glm::ivec2 size, bool windowed, bool vsync,
                       bool renderToVideo, float scale) {
    std::vector<MonitorInfo> monitors = listMonitors();
    if (monitors.empty()) {
        std::fprintf(stderr, "setup: no monitor found\n");
        return false;
    }
    SetupDialogState state =
        makeSetupDialogState(monitors, size, windowed, vsync, renderToVideo, scale);
    if (!autostart) {
        bool created = false;
        bool accepted = runDialog(state, monitors, created);
        if (!created) {
            glfwTerminate();
            return false;
        }
        // Without a monitor, or at a quit signal, the reason is told elsewhere.
        if (!accepted) {
            if (!monitors.empty() && QuitRequests::counted() == 0)
                std::fprintf(stderr, "setup: the dialog was closed, so the demo does not start\n");
            return false;
        }
    }

    monitor = monitors[state.selectedMonitor].handle;
    width = state.size.x;
    height = state.size.y;
    redBits = state.bits.r;
    greenBits = state.bits.g;
    blueBits = state.bits.b;
    refreshRate = state.refreshRate;
    requestedScale = state.scale;
    this->windowed = state.windowed;
    this->vsync = state.vsync;
    this->renderToVideo = state.renderToVideo;
    this->aspect = aspect;
    return true;
}
