#include "runtime/Demo.h"

#include "gl/ResourceManagerGroup.h"
#include "nodes/PostfxChain.h"
#include "nodes/TextRenderer.h"
#include "parts/Part.h"
#include "runtime/Effector.h"
#include "runtime/sync/Rocket.h"

#include <imgui.h>

#include <utility>

// The content (text renderers, post-processing chain, parts) joins the runtime here.

bool Demo::initTextRenderers() {
    // Attached to the root group, which does not own nodes; they live as long as the process.
    const std::pair<TextRenderer**, const char*> renderers[] = {{&textSans, "textSans"},
                                                                {&textPixel, "textPixel"}};
    for (auto [renderer, name] : renderers) {
        *renderer = new TextRenderer(name);
        rootGroup.attachNode(name, *renderer);
        (*renderer)->init();
    }
    return true;
}

bool Demo::renderEffector(double time) {
    postfxChain.beginFrame(time);
    // Each debug window opens at a place of its own instead of all at ImGui's default spot.
    ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(340.0f, 60.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("effector", nullptr, 0)) {
        ImGui::SliderInt("part", &effectorPart, 0, 7, "%d");
        ImGui::SameLine();
        ImGui::Checkbox("force", &effectorForce);
        if (!effectorForce)
            effectorPart = partIndexFromTrack(syncRocket->getValue("main#part", time));
    }
    ImGui::End();
    if (const char* name = effectorPartName(effectorPart)) {
        auto found = parts.find(name);
        if (found != parts.end())
            found->second->render(time);
    }
    postfxChain.render(time);
    return true;
}
