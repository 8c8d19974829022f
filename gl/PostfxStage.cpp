#include "gl/PostfxStage.h"

#include "gl/ShaderException.h"
#include "gl/VertexTypes.h"
#include "gl/glCheck.h"

#include <array>

const char* const postfxStageVertexSource =
    "#version 450 core\nlayout(location = 0) in vec2 vPos;\nlayout(location = 1) in vec2 "
    "vTexCoord;\nout vec2 texCoord;\nvoid main() {gl_Position = vec4(vPos, 1.0, 1.0);texCoord = "
    "vTexCoord;}";

namespace {

// One triangle twice the size of the clip square: it covers it with texture coordinates 0..1
// over the viewport and no diagonal seam.
constexpr std::array<PosUvVertex, 3> fullScreenTriangle{{
    {{-1.0f, -1.0f}, {0.0f, 0.0f}},
    {{-1.0f, 3.0f}, {0.0f, 2.0f}},
    {{3.0f, -1.0f}, {2.0f, 0.0f}},
}};
static_assert(sizeof(fullScreenTriangle) == 48);

} // namespace

PostfxStage::PostfxStage(std::string name)
    : framebuffer("framebuffer"), vertexBuffer(GL_ARRAY_BUFFER, "VBO"), vertexArray("VAO"),
      vertexShader("vertex shader"), fragmentShader("fragment shader"), program("shader program"),
      name(std::move(name)) {}

bool PostfxStage::create() {
    vertexBuffer.create(vertexBuffer.getTarget());
    vertexArray.create();
    vertexShader.create(0);
    fragmentShader.create(0);
    program.create();
    return true;
}

bool PostfxStage::initGeometry() {
    vertexBuffer.setData(fullScreenTriangle.data(), sizeof(fullScreenTriangle), GL_STATIC_DRAW);
    return vertexArray.attachVertexBuffer<PosUvVertex>(&vertexBuffer);
}

void PostfxStage::compileVertexShader() {
    if (!vertexShader.compile(postfxStageVertexSource))
        throw ShaderException(0, &vertexShader);
}

void PostfxStage::link() {
    program.attach(&vertexShader);
    program.attach(&fragmentShader);
    if (!program.link())
        throw ShaderException(1, &program);
}

bool PostfxStage::loadShaders(std::string fragmentFile) {
    compileVertexShader();
    // An unreadable file leaves an empty source, which fails to compile below with the file
    // name in the message.
    fragmentShader.loadFromFile(std::move(fragmentFile));
    if (!fragmentShader.compile())
        throw ShaderException(0, &fragmentShader);
    link();
    return true;
}

bool PostfxStage::compileShaders(const std::string& fragmentSource) {
    compileVertexShader();
    if (!fragmentShader.compile(fragmentSource))
        throw ShaderException(0, &fragmentShader);
    link();
    return true;
}

bool PostfxStage::draw(bool disableDepthTest) {
    program.use();
    vertexArray.bind();
    if (disableDepthTest) {
        GLboolean depthTest = GL_FALSE;
        glGetBooleanv(GL_DEPTH_TEST, &depthTest);
        glDisable(GL_DEPTH_TEST);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        if (depthTest)
            glEnable(GL_DEPTH_TEST);
    } else {
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    return glSucceeded();
}

bool PostfxStage::bind(GLenum target) {
    return framebuffer.bind(target);
}

// The tree view is drawn by the debug interface; until it is there nothing is drawn.
bool PostfxStage::show() {
    return true;
}
