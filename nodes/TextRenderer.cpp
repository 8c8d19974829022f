/*
 * Holds TextRenderer's GL-side work: the constructor declares the look variables with their
 * defaults and slider ranges. drawText lays text out into the shared vbo on every call, while
 * cacheText builds a TextCacheEntry with buffers of its own under a hash handle and drawCachedText
 * replays it. Every draw runs the same sequence: beginDraw saves and sets blend and depth state,
 * the atlas is bound to unit 0, the vertex buffer is attached, drawVertices sets uniforms and
 * draws, and endDraw restores the saved state.
 */
#include "nodes/TextRenderer.h"

#include "gl/BufferObject.h"
#include "gl/IFramebuffer.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture2D.h"
#include "gl/VertexArray.h"

TextRenderer* textSans = nullptr;
TextRenderer* textPixel = nullptr;

TextRenderer::TextRenderer(const std::string& name)
    : BaseNode("textRenderer->" + name), plainName(name) {
    declareVariable("thickness", NodeValueType::Float);
    declareVariable("italicness", NodeValueType::Float);
    declareVariable("advanceScale", NodeValueType::Float);
    declareVariable("color", NodeValueType::Vec4);
    declareVariable("outline", NodeValueType::Bool);
    declareVariable("outlineThickness", NodeValueType::Float);
    declareVariable("outlineColor", NodeValueType::Vec4);
    declareVariable("smoothness", NodeValueType::Float);
    declareVariable("additiveBlending", NodeValueType::Bool);

    setVariable("thickness", 1.0f);
    setVariable("italicness", 0.0f);
    setVariable("advanceScale", 1.0f);
    setVariable("color", glm::vec4(1.0f));
    setVariable("outline", false);
    setVariable("outlineThickness", 0.5f);
    setVariable("outlineColor", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    setVariable("smoothness", 16.0f);
    setVariable("additiveBlending", false);

    setRange("smoothness", true, 1.0f, 128.0f, 2.0f);
    setRange("advanceScale", true, 0.5f, 4.0f, 2.0f);
    setRange("thickness", true, 0.0f, 1.0f, 1.0f);
    setRange("italicness", true, 0.0f, 1.0f, 1.0f);
    setRange("outlineThickness", true, 0.0f, 0.5f, 1.0f);
    setRange("color", true, glm::vec4(0.0f), glm::vec4(1.0f), 1.0f);
    setRange("outlineColor", true, glm::vec4(0.0f), glm::vec4(1.0f), 1.0f);
}

// The cache's entries delete their own buffers and vertex arrays; the rest belongs to the group.
TextRenderer::~TextRenderer() = default;

// State is captured only while stateSaved is false, so a second beginDraw without an endDraw keeps
// the state from before the first call. With additive blending the destination factor is GL_ONE,
// so text adds light; otherwise it is blended over with its alpha. This method returns true in
// every case.
bool TextRenderer::beginDraw() {
    if (!stateSaved) {
        GLboolean blend = GL_FALSE, depth = GL_FALSE;
        glGetBooleanv(GL_BLEND, &blend);
        glGetBooleanv(GL_DEPTH_TEST, &depth);
        glGetIntegerv(GL_DEPTH_FUNC, &savedDepthFunc);
        blendWasEnabled = blend == GL_TRUE;
        depthWasEnabled = depth == GL_TRUE;
    }
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    bool additive = getVariable<bool>("additiveBlending").value_or(false);
    glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    stateSaved = true;
    return true;
}

// Called without a preceding beginDraw, this restores the member defaults: blend and depth test
// off, with GL_LESS.
bool TextRenderer::endDraw() {
    if (blendWasEnabled)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    if (depthWasEnabled)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthFunc(static_cast<GLenum>(savedDepthFunc));
    stateSaved = false;
    return true;
}

// count is a vertex count, six per glyph, so five glyphs draw 30 vertices. The smoothness uniform
// is the reciprocal, so 16 becomes 0.0625. An atlas of 512x256 gives g_oneOverAtlasResolution
// (1/512, 1/256).
bool TextRenderer::drawVertices(VertexArray* vertexArray, int count, glm::vec2 scale,
                                glm::mat4 mvp) {
    vertexArray->bind();
    prog->use();
    glm::vec2 outResolution(0.0f);
    if (currentFramebuffer) {
        glm::ivec3 size = currentFramebuffer->getSize();
        outResolution = {static_cast<float>(size.x), static_cast<float>(size.y)};
    } else {
        // Nothing bound through the framebuffer classes yet: the viewport is the target's size.
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        outResolution = {static_cast<float>(viewport[2]), static_cast<float>(viewport[3])};
    }
    prog->setUniform("t_fontAtlas", GLint(0));
    prog->setUniform("g_outResolution", outResolution);
    prog->setUniform("g_oneOverAtlasResolution", glm::vec2(1.0f / static_cast<float>(font.width),
                                                           1.0f / static_cast<float>(font.height)));
    prog->setUniform("g_thickness",
                     static_cast<float>(getVariable<double>("thickness").value_or(1.0)));
    prog->setUniform("g_color", getVariable<glm::vec4>("color").value_or(glm::vec4(1.0f)));
    prog->setUniform("g_outlineThickness",
                     static_cast<float>(getVariable<double>("outlineThickness").value_or(0.5)));
    prog->setUniform(
        "g_outlineColor",
        getVariable<glm::vec4>("outlineColor").value_or(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)));
    prog->setUniform("g_smoothness",
                     static_cast<float>(1.0 / getVariable<double>("smoothness").value_or(16.0)));
    // The shader's pixel range is fixed; the descriptor's distance range is not used.
    prog->setUniform("g_pxRange", 32.0f);
    prog->setUniform("MVP", mvp);
    prog->setUniform("scale", scale);
    glDrawArrays(GL_TRIANGLES, 0, count);
    return true;
}

// The layout is built at scale 1, leaving on-screen size to the scale uniform. The shared vbo is
// invalidated before it is refilled.
bool TextRenderer::drawText(std::string text, glm::vec3, glm::vec2 scale, glm::mat4 mvp,
                            int alignment, int anchor) {
    MultiTextEntry entry = layoutText(std::move(text), {1.0f, 1.0f}, alignment, anchor);
    vbo->invalidate();
    int count = buildVertices(entry, vbo, advanceScaleValue());
    beginDraw();
    texAtlas->bind(0);
    vao->attachVertexBuffer<TextVertex>(vbo);
    drawVertices(vao, count, scale, mvp);
    endDraw();
    return true;
}

// find, unlike operator[], adds no empty entry for an unknown handle.
bool TextRenderer::drawCachedText(int handle, glm::vec2 scale, glm::mat4 mvp) {
    auto it = cache.find(handle);
    if (it == cache.end())
        return false;
    TextCacheEntry& entry = it->second;
    beginDraw();
    texAtlas->bind(0);
    entry.cacheVAO.attachVertexBuffer<TextVertex>(&entry.cacheVBO);
    drawVertices(&entry.cacheVAO, entry.count, scale, mvp);
    endDraw();
    return true;
}

// Each call rebuilds and replaces the cached entry before drawing it.
bool TextRenderer::cacheAndDrawText(std::string text, glm::vec2 scale, glm::mat4 mvp, int alignment,
                                    int anchor) {
    int handle = cacheText(std::move(text), alignment, anchor);
    return drawCachedText(handle, scale, mvp);
}

// The handle depends only on the text's bytes, so two texts with the same hash share one slot, and
// the later one replaces the earlier.
int TextRenderer::cacheText(std::string text, int alignment, int anchor) {
    int handle = cacheHandle(text);
    TextCacheEntry fresh;
    fresh.layout = layoutText(std::move(text), {1.0f, 1.0f}, alignment, anchor);
    fresh.cacheVBO.create(GL_ARRAY_BUFFER);
    fresh.cacheVAO.create();
    fresh.count = buildVertices(fresh.layout, &fresh.cacheVBO, advanceScaleValue());
    // The replaced entry's destruction releases its buffer and vertex array; the new one is
    // handed over into an empty slot.
    cache.erase(handle);
    cache[handle] = fresh;
    return handle;
}

int TextRenderer::uncacheText(std::string) {
    return 0;
}
