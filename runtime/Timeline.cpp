#include "runtime/Timeline.h"

#include "runtime/Demo.h"
#include "runtime/DemoScript.h"
#include "runtime/DemoWindow.h"
#include "runtime/ITimer.h"
#include "runtime/RocketCallbacks.h"

#include <imgui.h>

#include <cmath>
#include <stdexcept>

bool Timeline::init(ITimer* timer, double length, bool production, int initialState) {
    clock = timer;
    duration = length;
    setState(initialState);
    prodMode = production;
    return true;
}

bool Timeline::update() {
    switch (state) {
    case TimelineStopped:
        clock->pause();
        break;
    case TimelinePlaying:
        break;
    case TimelineRefresh:
        // Drawn as playing this frame; endFrame then stops.
        state = TimelinePlaying;
        afterFrameState = TimelineStopped;
        break;
    default:
        throw std::runtime_error("unknown timeline state!");
    }
    time = clock->getTime();
    if (time > duration) {
        setState(TimelineStopped);
        time = duration;
        clock->setTime(duration);
    }
    return true;
}

bool Timeline::endFrame() {
    state = afterFrameState;
    return true;
}

bool Timeline::setState(int newState) {
    state = newState;
    afterFrameState = newState;
    return true;
}

void Timeline::requestRefresh() {
    if (state == TimelineStopped)
        setState(TimelineRefresh);
    else if (state == TimelinePlaying && afterFrameState == TimelineStopped)
        afterFrameState = TimelineRefresh;
}

bool Timeline::applyDuration(double seconds) {
    // JSON has no infinity or NaN: they would be written back as null.
    if (!std::isfinite(seconds) || seconds < 0.0)
        return false;
    duration = seconds;
    demoScript["duration"] = seconds;
    demo.saveScript("");
    return true;
}

bool Timeline::drawWindow() {
    glm::ivec4 rect = demoWindow.getRect();
    float w = static_cast<float>(rect.z);
    float h = static_cast<float>(rect.w);
    // Tall enough for the title bar and both rows of controls, at the bottom of the window.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float row = ImGui::GetFrameHeight();
    const float height = 3.0f * row + style.ItemSpacing.y + 2.0f * style.WindowPadding.y;
    // Placed at the first frame and again whenever the window's size changes, so that a smaller
    // window does not leave the controls outside it.
    if (rect.z != placedFor.x || rect.w != placedFor.y) {
        ImGui::SetNextWindowPos(ImVec2(0.0f, h - height), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(0.95f * w, height), ImGuiCond_Always);
        placedFor = {rect.z, rect.w};
    }
    if (ImGui::Begin("timeline", &windowOpen, 0)) {
        // The slider takes what its label, the buttons and the box leave of the first row.
        const float others = ImGui::CalcTextSize("time").x + ImGui::CalcTextSize("start").x +
                             ImGui::CalcTextSize("stop").x + ImGui::CalcTextSize("still").x +
                             2.0f * style.ItemInnerSpacing.x + 4.0f * style.FramePadding.x + row +
                             3.0f * style.ItemSpacing.x;
        ImGui::SetNextItemWidth(-others);
        // A value typed in (ctrl+click) is held to the slider's range like a dragged one.
        if (ImGui::SliderScalar("time", ImGuiDataType_Double, &time, &sliderMin, &duration, nullptr,
                                ImGuiSliderFlags_AlwaysClamp)) {
            clock->setTime(time);
            requestRefresh();
        }
        ImGui::SameLine();
        if (ImGui::Button("start")) {
            rocketCallbacks.setPlaying(true);
            setState(TimelinePlaying);
        }
        ImGui::SameLine();
        // The picture on screen was drawn earlier in this turn, before the clock stopped: the
        // pause leaves a playing timeline in its refresh state, so one more frame shows the
        // stopped time's.
        if (ImGui::Button("stop"))
            rocketCallbacks.setPlaying(false);
        ImGui::SameLine();
        ImGui::Checkbox("still", &still);
        // The widget applies the typed text only on Enter; the copy keeps NaN, infinity and
        // negative values away from the duration.
        double typed = duration;
        if (ImGui::InputDouble("duration", &typed, 0.0, 0.0, "%.6f",
                               ImGuiInputTextFlags_EnterReturnsTrue))
            applyDuration(typed);
    }
    ImGui::End();
    return false;
}
