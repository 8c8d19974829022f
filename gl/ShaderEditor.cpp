// The shader editor window of Shader: edit, load, compile with relink, save and auto-save.
#include "gl/Shader.h"
#include "gl/ShaderProgram.h"
#include "gl/WindowIdentity.h"
#include "runtime/Demo.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cmath>

namespace {

// Auto-save writes at most once in each period of the debug interface's time.
constexpr double autoSavePeriod = 4.0;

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
        // Auto-save: once in each four-second period of the interface's own time, which runs on
        // while the timeline is stopped, after any change of the text not yet saved. A change
        // made after this period's save waits for the first frame of a later period, however
        // few frames a second there are.
        autoSavePending = autoSavePending || editor.isTextChanged();
        const auto period = static_cast<long long>(std::floor(ImGui::GetTime() / autoSavePeriod));
        const bool autoSave =
            !savePressed && autoSavable && autoSavePending && period != autoSavedPeriod;
        if (autoSave) {
            autoSavedPeriod = period;
        }
        if (savePressed || autoSave) {
            if (save()) {
                statusText = "saved";
                autoSavePending = false;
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
