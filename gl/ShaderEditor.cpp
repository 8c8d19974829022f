// The shader editor window of Shader: edit, load, compile with relink, save and auto-save.
#include "gl/Shader.h"
#include "gl/ShaderProgram.h"
#include "gl/WindowIdentity.h"
#include "runtime/Demo.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

namespace {

// Auto-save writes a compiled change in the period after the one it was compiled in.
constexpr double autoSavePeriod = 4.0;

long long currentPeriod() {
    return static_cast<long long>(std::floor(ImGui::GetTime() / autoSavePeriod));
}

// Height of the status box in a content region `available` high: as many lines as the status
// has, at least two (a result and the line about text typed since) and at most 40 % of the
// region, beyond which it scrolls.
float statusBoxHeight(const std::string& status, float available) {
    const float line = ImGui::GetTextLineHeight();
    const auto lines = static_cast<float>(1 + std::count(status.begin(), status.end(), '\n'));
    const float most = std::max(2.0f * line, 0.4f * available);
    return std::clamp(lines * line, 2.0f * line, most) + 2.0f * ImGui::GetStyle().FramePadding.y;
}

} // namespace

std::set<Shader*>& Shader::pendingSaves() {
    // Never destroyed: the process's global resource group deletes its shaders, and they leave
    // this set, while the statics are being destroyed.
    static auto* shaders = new std::set<Shader*>;
    return *shaders;
}

void Shader::setSavePending(bool pending) {
    savePending = pending;
    if (pending) {
        pendingSaves().insert(this);
    } else {
        pendingSaves().erase(this);
    }
}

void Shader::autoSave() {
    const long long period = currentPeriod();
    // Copied: a save leaves the set.
    const std::set<Shader*> pending = pendingSaves();
    for (Shader* shader : pending) {
        if (period > shader->pendingPeriod) {
            shader->pendingPeriod = period;
            shader->autoSaveNow();
        }
    }
}

void Shader::autoSaveNow() {
    std::string reason;
    const FileWrite result = writeFile(pendingFile, savableSource, reason);
    if (result == FileWrite::Failed) {
        // Pending still: tried again in the next period.
        statusText = "save failed: cannot write \"" + pendingFile + "\"";
        return;
    }
    setSavePending(false);
    // The last compile failed after the one saved: its log stays in view.
    statusText = compiled ? savedStatus(result)
                          : "saved the source that last compiled; the editor's text does not "
                            "compile:\n" +
                                getInfoLog();
}

std::string Shader::savedStatus(FileWrite result) {
    return result == FileWrite::Written ? "saved" : "saved (the file already held this source)";
}

std::string Shader::getStatusText() const {
    // Follows the text from frame to frame: typed after a compile or a save, and undone again.
    if (editor.getText() == source) {
        return statusText;
    }
    const std::string uncompiled =
        "the text typed since the last compile is not saved: compile it first";
    if (statusText.empty()) {
        return uncompiled;
    }
    return statusText + (statusText.back() == '\n' ? "" : "\n") + uncompiled;
}

bool Shader::showEditor() {
    if (!editorOpen) {
        return false;
    }
    // After "###" the window's identity, the same in every run (windowIdentity).
    const std::string title =
        "edit shader: " + name + "###" + windowIdentity(editorIdentity, name.c_str());
    ImGui::PushID(this);
    // A size kept in imgui.ini wins, as the place does.
    ImGui::SetNextWindowSize(ImVec2(800.0f, 600.0f), ImGuiCond_FirstUseEver);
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
                // Saved by auto-save in a later period, or when the shader goes at the end of
                // the run; to the file named now, not to a name half typed after.
                const bool changed = !fileName.empty() && !fileHolds(fileName, source);
                if (changed) {
                    pendingFile = fileName;
                    pendingPeriod = currentPeriod();
                }
                setSavePending(changed);
            } else {
                statusText = getInfoLog();
            }
        }
        ImGui::SameLine();
        // Writes the source as last loaded or compiled, not the edits since, and nothing when
        // the file holds it already. A save pending from a compile is then done or overruled.
        if (ImGui::Button("save")) {
            std::string reason;
            const FileWrite result = writeFile(fileName, source, reason);
            if (result != FileWrite::Failed) {
                setSavePending(false);
                statusText = savedStatus(result);
            } else if (fileName.empty()) {
                statusText = "save failed: the shader has no file name";
            } else {
                statusText = "save failed: cannot write \"" + fileName + "\"";
            }
        }
        const ImVec2 region = ImGui::GetContentRegionAvail();
        // The status has its rows first and the text the rest, at least a line (a height of 0
        // would ask the child region for all that is left). Its text is read after the editor
        // took this frame's typing.
        const float statusHeight = statusBoxHeight(getStatusText(), region.y);
        const float textHeight =
            std::max(region.y - statusHeight - ImGui::GetTextLineHeightWithSpacing() -
                         ImGui::GetStyle().ItemSpacing.y,
                     ImGui::GetTextLineHeight());
        editor.render("TextEditor", region.x, textHeight, false);
        ImGui::TextDisabled("compile status");
        std::string status = getStatusText();
        ImGui::InputTextMultiline("##compileStatus", &status, ImVec2(region.x, statusHeight),
                                  ImGuiInputTextFlags_ReadOnly);
    }
    ImGui::End();
    ImGui::PopID();
    return editorOpen;
}
