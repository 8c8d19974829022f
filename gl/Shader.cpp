#include "gl/Shader.h"

#include "gl/GlEnumNames.h"
#include "gl/GlslLanguage.h"
#include "gl/ShaderProgram.h"
#include "gl/glCheck.h"
#include "platform/file/OpenFile.h"
#include "platform/file/ReplaceFile.h"

#include <imgui.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

bool Shader::create(GLenum newType) {
    editor.setLanguageDefinition(glslLanguageDefinition());
    editor.setTabSize(4);
    editor.setShowWhitespaces(false);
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
    const std::string reason = platform::openForReading(fileName, in, std::ios::binary);
    if (reason.empty()) {
        source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        // The empty source then fails to compile with a log that names no file: say which one.
        std::fprintf(stderr, "cannot read shader file \"%s\": %s\n", fileName.c_str(),
                     reason.c_str());
    }
    autoSavable = reason.empty();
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
    compiled = status == GL_TRUE;
    autoSavable = compiled;
    return compiled;
}

bool Shader::setFileName(std::string file) {
    fileName = std::move(file);
    return false;
}

bool Shader::save() {
    // Written aside and renamed over the file: a failed save keeps the old text whole.
    return !fileName.empty() && platform::replaceFile(fileName, source).empty();
}

std::string Shader::getInfoLog() {
    GLint length = 0;
    glGetShaderiv(handle, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return {};
    }
    std::vector<char> log(static_cast<size_t>(length), '\0');
    glGetShaderInfoLog(handle, length, nullptr, log.data());
    return std::string(log.data());
}

bool Shader::addProgram(ShaderProgram* program) {
    programs.insert(program);
    return false;
}

bool Shader::removeProgram(ShaderProgram* program) {
    programs.erase(program);
    return false;
}

bool Shader::dispatchCompute(GLuint x, GLuint y, GLuint z) {
    glDispatchCompute(x, y, z);
    return glSucceeded();
}
