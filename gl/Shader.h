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
    // A save still pending is written first, so a compiled change outlives the run.
    virtual ~Shader();
    virtual bool compile(const char* source);
    virtual bool compile(const std::string& source);
    // Compiles the stored source; the result is the compile status.
    virtual bool compile();
    virtual bool setFileName(std::string file);
    // Replaces the file by the source; true when the file holds it, written whole or already
    // holding it (then nothing is written). A failed save leaves the old file as it was.
    virtual bool save();
    virtual std::string getInfoLog();
    virtual bool addProgram(ShaderProgram* program);
    virtual bool removeProgram(ShaderProgram* program);

    GLenum getType() const { return type; }
    const std::string& getFileName() const { return fileName; }
    const std::string& getSource() const { return source; }
    bool isCompiled() const { return compiled; }
    // Whether a compile in the editor left a source that its file does not hold yet.
    bool isSavePending() const { return savePending; }
    const std::set<ShaderProgram*>& getPrograms() const { return programs; }
    void setEditorOpen(bool open) { editorOpen = open; }
    // Editor window, drawn while it is open; returns whether it stays open.
    bool showEditor();
    // "ok", the compile log or the result of the last save, and, while the editor's text is not
    // the source as last compiled or loaded, a line that says so.
    std::string getStatusText() const;
    TextEditor& getEditor() { return editor; }
    // Dispatches whatever program is in use; the shader itself plays no part.
    bool dispatchCompute(GLuint x, GLuint y, GLuint z);

    // Auto-save, once a frame after the debug interface's frame began: writes the pending save
    // of every shader whose compile lay in an earlier four-second period of the interface's
    // time, whether its editor is drawn or not.
    static void autoSave();
    // Writes every pending save now, as the shaders' end does: for an end of the run that skips
    // teardown (the display gone).
    static void saveAllPending();

private:
    enum class FileWrite { Written, AlreadyHeld, Failed };
    // Puts `text` into `file` unless it holds it already; on failure `reason` says why.
    static FileWrite writeFile(const std::string& file, const std::string& text,
                               std::string& reason);
    // Whether the file holds exactly `text`.
    static bool fileHolds(const std::string& file, const std::string& text);
    // The shaders whose save is pending.
    static std::set<Shader*>& pendingSaves();
    void setSavePending(bool pending);
    // Writes the pending save and sets the status text from the result.
    void autoSaveNow();
    // Writes the pending save at the end of the shader or the run, saying so on standard error.
    void saveAtEnd();
    // What the status says after a source went to the file (or was there already).
    static std::string savedStatus(FileWrite result);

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
    // "ok", the compile log, or the result of the last save; getStatusText adds to it.
    std::string statusText;
    // The source as it last compiled or came whole from the file: auto-save and the shader's
    // end write only this, never text that failed to compile or was typed since.
    std::string savableSource;
    // A compile in the editor left a source that its file, named then, does not hold: auto-save
    // writes it in a later period than pendingPeriod (a failed write tries again a period
    // later), the shader's end at the latest. "load" and "save" drop it.
    bool savePending = false;
    std::string pendingFile;
    long long pendingPeriod = 0;
};
