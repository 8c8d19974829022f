// The resource-tree entry of a node and its inspector window.
#include "nodes/BaseNode.h"

#include "gl/BufferObject.h"
#include "gl/Framebuffer.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/WindowIdentity.h"
#include "runtime/DemoWindow.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cstdint>
#include <type_traits>

namespace {

// Maps a scalar type to ImGui's data-type tag; any type not listed, float included, falls to
// ImGuiDataType_Float, which float vector components rely on.
template <typename T> constexpr ImGuiDataType dataTypeOf() {
    if constexpr (std::is_same_v<T, int>) {
        return ImGuiDataType_S32;
    } else if constexpr (std::is_same_v<T, unsigned>) {
        return ImGuiDataType_U32;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return ImGuiDataType_S64;
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return ImGuiDataType_U64;
    } else if constexpr (std::is_same_v<T, double>) {
        return ImGuiDataType_Double;
    } else {
        return ImGuiDataType_Float;
    }
}

// A power of exactly 1 slides linearly; any other logarithmically.
ImGuiSliderFlags powerFlags(float power) {
    // e.g. power 2 and power 0.5 both give the same logarithmic slider; the value is only compared
    // with 1.
    return power == 1.0f ? ImGuiSliderFlags_None : ImGuiSliderFlags_Logarithmic;
}

// The editing widget of one variable; `range` is null for the plain widget.
void variableWidget(const std::string& label, NodeValue& value, const NodeValueRange* range) {
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            const char* name = label.c_str();
            // Bounds of another alternative than the variable: no slider, the plain field.
            const T* min = range ? std::get_if<T>(&range->min) : nullptr;
            const T* max = range ? std::get_if<T>(&range->max) : nullptr;
            const bool slider = min != nullptr && max != nullptr;
            // bool is an arithmetic type too, so this test must come before is_arithmetic_v, or a
            // checkbox variable would get a number field.
            if constexpr (std::is_same_v<T, bool>) {
                ImGui::Checkbox(name, &v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                ImGui::InputText(name, &v);
            } else if constexpr (std::is_arithmetic_v<T>) {
                constexpr ImGuiDataType type = dataTypeOf<T>();
                if (!slider) {
                    // Null step pointers leave out the +/- buttons.
                    ImGui::InputScalar(name, type, &v, nullptr, nullptr);
                } else if constexpr (std::is_same_v<T, double>) {
                    // Only doubles get the power flag and format; int, unsigned and 64-bit sliders
                    // always slide linearly, whatever power says.
                    ImGui::SliderScalar(name, type, &v, min, max, "%lf", powerFlags(range->power));
                } else {
                    ImGui::SliderScalar(name, type, &v, min, max);
                }
            } else if constexpr (std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec3> ||
                                 std::is_same_v<T, glm::vec4> || std::is_same_v<T, glm::ivec2> ||
                                 std::is_same_v<T, glm::ivec3> || std::is_same_v<T, glm::ivec4>) {
                using C = typename T::value_type;
                constexpr ImGuiDataType type = dataTypeOf<C>();
                constexpr int n = T::length();
                if (!slider) {
                    ImGui::InputScalarN(name, type, &v[0], n, nullptr, nullptr);
                } else if constexpr (std::is_same_v<C, float>) {
                    // Every component slides between the first components of the bounds.
                    ImGui::SliderScalarN(name, type, &v[0], n, &(*min)[0], &(*max)[0], "%lf",
                                         powerFlags(range->power));
                } else {
                    ImGui::SliderScalarN(name, type, &v[0], n, &(*min)[0], &(*max)[0]);
                }
            } else {
                // Only the matrix alternatives reach here, so the chain's last arm is mat4x3; they
                // show as a read-only line such as "name: mat4", with no editor.
                const char* kind = std::is_same_v<T, glm::mat2>     ? "mat2"
                                   : std::is_same_v<T, glm::mat3>   ? "mat3"
                                   : std::is_same_v<T, glm::mat4>   ? "mat4"
                                   : std::is_same_v<T, glm::mat3x4> ? "mat3x4"
                                                                    : "mat4x3";
                ImGui::Text("%s: %s", name, kind);
            }
        },
        value);
}

// Draws each non-null resource through its own show(); entries set to null draw nothing, and the
// map key is not shown.
void showResource(NodeResource& resource) {
    std::visit(
        [](auto* object) {
            if (object != nullptr) {
                object->show();
            }
        },
        resource);
}

} // namespace

bool BaseNode::show() {
    // ImGui returns false while the entry is collapsed, and TreePop must then not be called. The
    // inspector is drawn only from inside the expanded entry, so collapsing it hides the window
    // while inspectorOpen stays set.
    if (!ImGui::TreeNode(getName())) {
        return true;
    }
    if (ImGui::Button("show")) {
        inspectorOpen = true;
    }
    showInspector();
    ImGui::TreePop();
    return true;
}

bool BaseNode::showInspector() {
    if (!inspectorOpen) {
        return true;
    }
    // Text after "##" only feeds ImGui's ID hash, so the title shows "node: " plus the name, while
    // the window's identity comes from windowIdentity.
    const std::string title =
        std::string("node: ") + getName() + "##" + windowIdentity(inspectorIdentity, "inspector");
    // Scopes the tab and variable IDs by node, so two nodes with variables of the same name do not
    // share widget state.
    ImGui::PushID(this);
    const glm::ivec4 rect = demoWindow.getRect();
    // Half the demo window's width and height on first appearance only, e.g. 1920x1080 gives
    // 960x540; after that the user's size is kept.
    ImGui::SetNextWindowSize(ImVec2(0.5f * rect.z, 0.5f * rect.w), ImGuiCond_FirstUseEver);
    // The close button clears inspectorOpen through the pointer, so the next frame returns early.
    if (ImGui::Begin(title.c_str(), &inspectorOpen, ImGuiWindowFlags_HorizontalScrollbar)) {
        if (ImGui::BeginTabBar("tabs")) {
            if (ImGui::BeginTabItem("inputs")) {
                for (auto& [key, resource] : inputs) {
                    showResource(resource);
                }
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("outputs")) {
                for (auto& [key, resource] : outputs) {
                    showResource(resource);
                }
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("variables")) {
                for (auto& [key, value] : variables) {
                    auto range = ranges.find(key);
                    // A range that exists but is disabled gets the plain field, the same as no
                    // range.
                    const bool ranged = range != ranges.end() && range->second.enabled;
                    variableWidget(key, value, ranged ? &range->second : nullptr);
                }
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("resources")) {
                if (group != nullptr) {
                    group->view(false);
                } else {
                    ImGui::TextDisabled("no resources");
                }
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    // End and PopID run whatever Begin returned; ImGui requires End even for a collapsed window,
    // and PopID matches the PushID above.
    ImGui::End();
    ImGui::PopID();
    return true;
}
