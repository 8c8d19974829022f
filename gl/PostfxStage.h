#pragma once

#include "gl/BufferObject.h"
#include "gl/FragmentShader.h"
#include "gl/Framebuffer.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexArray.h"
#include "gl/VertexShader.h"

#include <string>

// The fixed vertex shader of every full-screen pass; fragment shaders read "texCoord".
extern const char* const postfxStageVertexSource;

// One full-screen pass: a triangle covering the viewport at the far plane, drawn with a fixed
// vertex shader and the caller's fragment shader, plus a framebuffer for passes that render
// into a target of their own (created by those callers only).
class PostfxStage {
public:
    explicit PostfxStage(std::string name);
    PostfxStage(const PostfxStage&) = delete;
    PostfxStage& operator=(const PostfxStage&) = delete;

    // Makes the buffer, the vertex array, both shaders and the program; not the framebuffer.
    bool create();
    // Uploads the triangle and lays it out as PosUvVertex.
    bool initGeometry();
    // Builds the program with the fragment shader read from a file; throws ShaderException.
    bool loadShaders(std::string fragmentFile);
    // Builds the program with the fragment shader given as text; throws ShaderException.
    bool compileShaders(const std::string& fragmentSource);
    // Draws into whatever framebuffer is bound; the program and vertex array stay bound.
    bool draw(bool disableDepthTest);
    // Binds the stage's own framebuffer, which also sets the viewport to its size.
    bool bind(GLenum target);

    Framebuffer& getFramebuffer() { return framebuffer; }
    ShaderProgram& getProgram() { return program; }
    const std::string& getName() const { return name; }

    // Entry in the resource tree view.
    bool show();

private:
    // Compiles the fixed vertex shader, then links it with the compiled fragment shader.
    void compileVertexShader();
    void link();

    // Declaration order is destruction order in reverse: the program goes before its shaders.
    Framebuffer framebuffer;
    BufferObject vertexBuffer;
    VertexArray vertexArray;
    VertexShader vertexShader;
    FragmentShader fragmentShader;
    ShaderProgram program;
    std::string name;
};
