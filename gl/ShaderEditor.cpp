// The shader editor window of Shader: edit, load, compile with relink, save and auto-save.
#include "gl/Shader.h"
#include "gl/ShaderProgram.h"
#include "gl/WindowIdentity.h"
#include "runtime/Demo.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <cmath>

namespace {

// Auto-save runs in the first quarter second of every four seconds of GLFW time.
bool inAutoSaveSlot(double time) {
    return static_cast<int>(std::fmod(time, 4.0) * 8.0) <= 1;
}

} // namespace

bool Shader::showEditor() {
    if (!editorOpen) {
        return false;
    }
    // After "###" the window's identity, the same in every run (windowIdentity).
    const std::string title =
        "edit shader: " + name + "###" + windowIdentity(editorIdentity, name.c_str());
    ImGui::PushID(this);
    ImGui::SetNextWindowSize(ImVec2(800.0f, 600.0f), ImGuiCond_Once);
    if (ImGui::Begin(title.c_str(), &editorOpen, 0)) {
        ImGui::InputText("file name", &fileName);
        if (ImGui::Button("load")) {
            loadFromFile(fileName);
        }
        ImGui::SameLine();
        if (ImGui::Button("compile")) {
            if (compile(editor.getText())) {
                statusText = "ok";
                for (ShaderProgram* program : programs) {
                    if (program != nullptr) {
                        program->link();
                    }
                }
                demo.requestRedraw();
            } else {
                statusText = getInfoLog();
            }
        }
        ImGui::SameLine();
        // Writes the source as last loaded or compiled, not the edits since. The change flag is
        // the previous frame's: the editor is drawn below. Pressing "save" writes whatever was
        // compiled; auto-save never puts a source that failed to compile over the file, and so
        // leaves its log in the status.
        const bool savePressed = ImGui::Button("save");
        if (savePressed ||
            (autoSavable && editor.isTextChanged() && inAutoSaveSlot(glfwGetTime()))) {
            if (save()) {
                statusText = "saved";
            } else if (fileName.empty()) {
                statusText = "save failed: the shader has no file name";
            } else {
                statusText = "save failed: cannot write \"" + fileName + "\"";
            }
        }
        const ImVec2 region = ImGui::GetContentRegionAvail();
        editor.render("TextEditor", region.x, 0.9f * region.y, false);
        ImGui::TextDisabled("compile status");
        ImGui::InputTextMultiline("##compileStatus", &statusText, ImGui::GetContentRegionAvail(),
                                  ImGuiInputTextFlags_ReadOnly);
    }
    ImGui::End();
    ImGui::PopID();
    return editorOpen;
}
