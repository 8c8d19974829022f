#pragma once

#include "gl/BaseGLObject.h"
#include "platform/texteditor/TextEditor.h"

#include <set>
#include <string>

class ShaderProgram;

// One GLSL shader stage: its source text, the file it came from, the result of its last compile
// and the programs it is attached to (so an edited shader can relink them).
class Shader : public BaseGLObject {
public:
    Shader(GLenum type, std::string name) : BaseGLObject(std::move(name)), type(type) {}

    // Makes the GL shader of the given stage, or of the stored stage when type is 0.
    bool create(GLenum type) override;
    // Entry in the resource tree view.
    bool show() override;
    // Reads the whole file into the source; an unreadable file leaves the source empty and is
    // named on standard error.
    virtual Shader& loadFromFile(std::string file);
    virtual Shader& setSource(const char* source);
    virtual Shader& setSource(std::string source);
    // Deletes no GL shader object and touches none of its programs: they may be gone already.
    virtual ~Shader() = default;
    virtual bool compile(const char* source);
    virtual bool compile(const std::string& source);
    // Compiles the stored source; the result is the compile status.
    virtual bool compile();
    virtual bool setFileName(std::string file);
    // Replaces the file by the source; true when it was written whole. A failed save leaves the
    // old file as it was.
    virtual bool save();
    virtual std::string getInfoLog();
    virtual bool addProgram(ShaderProgram* program);
    virtual bool removeProgram(ShaderProgram* program);

    GLenum getType() const { return type; }
    const std::string& getFileName() const { return fileName; }
    const std::string& getSource() const { return source; }
    bool isCompiled() const { return compiled; }
    bool isAutoSavable() const { return autoSavable; }
    const std::set<ShaderProgram*>& getPrograms() const { return programs; }
    void setEditorOpen(bool open) { editorOpen = open; }
    // Editor window, drawn while it is open; returns whether it stays open.
    bool showEditor();
    const std::string& getStatusText() const { return statusText; }
    TextEditor& getEditor() { return editor; }
    // Dispatches whatever program is in use; the shader itself plays no part.
    bool dispatchCompute(GLuint x, GLuint y, GLuint z);

private:
    bool compiled = false;
    std::set<ShaderProgram*> programs;
    std::string source;
    std::string fileName;
    GLenum type;
    // Holds a copy of the source while the shader is edited.
    TextEditor editor;
    bool editorOpen = false;
    // The editor window's identity (windowIdentity), 0 until it is first drawn.
    unsigned editorIdentity = 0;
    // "ok", the compile log, or the result of the last save.
    std::string statusText;
    // Whether the source is one that compiled or was just read from the file: auto-save writes
    // only such a source, never one that replaces a good file by text that cannot compile.
    bool autoSavable = false;
    // Whether the text changed since the file was last written (a failed write keeps it set).
    bool autoSavePending = false;
    // The period of the debug interface's time of the last auto-save; -1 before the first.
    long long autoSavedPeriod = -1;
};
