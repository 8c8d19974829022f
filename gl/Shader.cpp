/*
 * Keeps a shader's source in step with its text editor, compiles it by handle, and saves the last
 * source that compiled. Loading and the source setters fill both source and editor, and a
 * successful compile records the source as savableSource. saveAtEnd writes that text to
 * pendingFile when a save is pending, on destruction or through saveAllPending. Writes go through
 * writeFile, which skips a file already holding the text.
 */
#include "gl/Shader.h"

#include "gl/GlEnumNames.h"
#include "gl/GlslLanguage.h"
#include "gl/ShaderProgram.h"
#include "gl/glCheck.h"
#include "platform/file/OpenFile.h"
#include "platform/file/ReplaceFile.h"

#include <imgui.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

Shader::~Shader() {
    saveAtEnd();
}

void Shader::saveAllPending() {
    // Copied: a save leaves the set.
    const std::set<Shader*> pending = pendingSaves();
    for (Shader* shader : pending) {
        shader->saveAtEnd();
    }
}

void Shader::saveAtEnd() {
    if (!savePending) {
        return;
    }
    // The end of the run, or the shader deleted: the compiled change would be lost. Said on
    // standard error, where standard output may hold an unfinished line.
    std::string reason;
    try {
        // AlreadyHeld is reported as saved too, since the file then holds the compiled text.
        if (writeFile(pendingFile, savableSource, reason) != FileWrite::Failed) {
            std::fprintf(stderr, "saved shader \"%s\" as last compiled to \"%s\"\n", getName(),
                         pendingFile.c_str());
        }
    } catch (const std::exception& e) {
        reason = e.what();
    }
    // reason is set only by a failed write or an exception.
    if (!reason.empty()) {
        std::fprintf(stderr, "cannot save shader \"%s\" to \"%s\": %s\n", getName(),
                     pendingFile.c_str(), reason.c_str());
    }
    // The flag is cleared even after a failure, so a failed save is reported once and not retried.
    setSavePending(false);
}

bool Shader::create(GLenum newType) {
    editor.setLanguageDefinition(glslLanguageDefinition());
    editor.setTabSize(4);
    editor.setShowWhitespaces(false);
    // 0 keeps the type given at construction; PostfxStage passes 0 for both its shaders.
    if (newType != 0) {
        type = newType;
    }
    handle = glCreateShader(type);
    return glSucceeded();
}

bool Shader::show() {
    if (!ImGui::TreeNode(getName())) {
        return true;
    }
    ImGui::Text("type: %s", enumText(shaderTypeNames, type).c_str());
    ImGui::Text("file name: %s", fileName.c_str());
    if (ImGui::Button("open editor")) {
        editorOpen = true;
    }
    if (ImGui::TreeNode("linked programs")) {
        for (ShaderProgram* program : programs) {
            if (program != nullptr) {
                program->show();
            }
        }
        ImGui::TreePop();
    }
    ImGui::TreePop();
    return true;
}

Shader& Shader::loadFromFile(std::string file) {
    fileName = std::move(file);
    source.clear();
    std::ifstream in;
    // An empty reason means the file opened. Binary mode keeps line endings as stored, matching
    // what fileHolds compares.
    const std::string reason = platform::openForReading(fileName, in, std::ios::binary);
    if (reason.empty()) {
        source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        // The empty source then fails to compile with a log that names no file: say which one.
        std::fprintf(stderr, "cannot read shader file \"%s\": %s\n", fileName.c_str(),
                     reason.c_str());
    }
    // The file holds what was read: nothing is left to save.
    savableSource = source;
    setSavePending(false);
    editor.setText(source);
    return *this;
}

Shader& Shader::setSource(const char* text) {
    return setSource(std::string(text ? text : ""));
}

Shader& Shader::setSource(std::string text) {
    source = std::move(text);
    editor.setText(source);
    return *this;
}

bool Shader::compile(const char* text) {
    return compile(std::string(text ? text : ""));
}

bool Shader::compile(const std::string& text) {
    setSource(std::string(text));
    return compile();
}

bool Shader::compile() {
    const char* text = source.c_str();
    glShaderSource(handle, 1, &text, nullptr);
    glCompileShader(handle);
    GLint status = GL_FALSE;
    glGetShaderiv(handle, GL_COMPILE_STATUS, &status);
    // A failed compile leaves savableSource alone, so a broken edit never replaces the last text
    // that compiled.
    compiled = status == GL_TRUE;
    if (compiled) {
        savableSource = source;
    }
    return compiled;
}

bool Shader::setFileName(std::string file) {
    fileName = std::move(file);
    return false;
}

bool Shader::save() {
    std::string reason;
    // Unlike saveAtEnd, this writes the current source, compiled or not, and drops the reason.
    return writeFile(fileName, source, reason) != FileWrite::Failed;
}

bool Shader::fileHolds(const std::string& file, const std::string& text) {
    std::ifstream in;
    if (!platform::openForReading(file, in, std::ios::binary).empty()) {
        return false;
    }
    const std::string held{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // bad() catches a read that failed partway, which would otherwise compare a shortened text.
    return !in.bad() && held == text;
}

Shader::FileWrite Shader::writeFile(const std::string& file, const std::string& text,
                                    std::string& reason) {
    if (file.empty()) {
        reason = "the shader has no file name";
        return FileWrite::Failed;
    }
    if (fileHolds(file, text)) {
        return FileWrite::AlreadyHeld;
    }
    // Written aside and renamed over the file: a failed save keeps the old text whole.
    reason = platform::replaceFile(file, text);
    return reason.empty() ? FileWrite::Written : FileWrite::Failed;
}

std::string Shader::getInfoLog() {
    GLint length = 0;
    glGetShaderiv(handle, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return {};
    }
    // GL_INFO_LOG_LENGTH counts the closing null: a 12-character log gives 13, and the buffer ends
    // in that null.
    std::vector<char> log(static_cast<size_t>(length), '\0');
    glGetShaderInfoLog(handle, length, nullptr, log.data());
    return std::string(log.data());
}

bool Shader::addProgram(ShaderProgram* program) {
    // A set, so adding a program twice keeps one entry; the result is always false.
    programs.insert(program);
    return false;
}

bool Shader::removeProgram(ShaderProgram* program) {
    programs.erase(program);
    return false;
}

bool Shader::dispatchCompute(GLuint x, GLuint y, GLuint z) {
    // This runs the program currently in use, not this shader; the handle is not read.
    glDispatchCompute(x, y, z);
    return glSucceeded();
}
