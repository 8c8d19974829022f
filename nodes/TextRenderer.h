#pragma once

#include "nodes/BaseNode.h"
#include "nodes/FontDescriptor.h"
#include "nodes/TextCacheEntry.h"
#include "nodes/TextLayout.h"

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

class BufferObject;
class VertexArray;
class Texture2D;
class ShaderProgram;
class Shader;

// Node that draws UTF-8 text from a distance-field font atlas: laid out in descriptor units,
// placed on screen by the caller's matrix and scale, drawn at once or from a prepared text kept
// under an integer handle. Alignment: 0 left, 1 centre, 2 right. Anchor: row * 3 + column, rows
// top, middle, bottom and columns left, centre, right.
class TextRenderer : public BaseNode {
public:
    // `name` selects the node's section "textRenderer"/name of the demo script.
    explicit TextRenderer(const std::string& name);
    ~TextRenderer() override;

    // Builds the group, atlas texture, descriptor, buffers and shaders from the script section.
    // An unreadable atlas is reported on standard error and gives false, after the rest is built.
    bool init() override;

    // Lays out and draws at once through the shared buffer; `position` has no effect.
    virtual bool drawText(std::string text, glm::vec3 position, glm::vec2 scale, glm::mat4 mvp,
                          int alignment, int anchor);
    // False, with nothing drawn and no state touched, when the handle is not cached.
    virtual bool drawCachedText(int handle, glm::vec2 scale, glm::mat4 mvp);
    virtual bool cacheAndDrawText(std::string text, glm::vec2 scale, glm::mat4 mvp, int alignment,
                                  int anchor);
    // Prepares a text in buffers of its own; the handle is the FNV-1a hash of the text alone,
    // so caching it again (with any alignment or anchor) replaces the earlier entry.
    virtual int cacheText(std::string text, int alignment, int anchor);
    // Entries stay until the node is destroyed.
    virtual int uncacheText(std::string text);
    // (width, height, code-point count) of one line, times scale.
    virtual glm::vec3 measureText(std::string text, glm::vec2 scale);
    virtual MultiTextEntry layoutText(std::string text, glm::vec2 scale, int alignment, int anchor);
    // Uploads the entry's glyph quads into the buffer and returns the vertex count.
    virtual int buildVertices(MultiTextEntry& entry, BufferObject* buffer, double advanceScale);
    // Saves (first call only) and sets the blend and depth state for text.
    virtual bool beginDraw();
    virtual bool endDraw();
    virtual bool drawVertices(VertexArray* vao, int count, glm::vec2 scale, glm::mat4 mvp);

    // The vertex records buildVertices uploads: six per code point, two triangles per glyph.
    std::vector<TextVertex> makeVertices(const MultiTextEntry& entry, double advanceScale);
    // Reads the font descriptor file (init does this from "glyphDescriptor").
    void loadFont(const std::string& descriptorFile);
    const FontDescriptor& getFont() const { return font; }
    // The 32-bit FNV-1a hash of the text's bytes, as an int.
    static int cacheHandle(const std::string& text);
    // The variables as they stand (colours, outline, smoothness and the rest of the look), for
    // a caller that sets a look of its own to put back afterwards: the renderer is shared, and
    // the next part's text must not take that look.
    std::map<std::string, NodeValue> saveVariables() const { return variables; }
    void restoreVariables(std::map<std::string, NodeValue> saved) { variables = std::move(saved); }

private:
    double advanceScaleValue() const;

    bool stateSaved = false;
    bool depthWasEnabled = false;
    bool blendWasEnabled = false;
    GLint savedDepthFunc = GL_LESS;
    BufferObject* vbo = nullptr;
    VertexArray* vao = nullptr;
    Texture2D* texAtlas = nullptr;
    ShaderProgram* prog = nullptr;
    Shader* vert = nullptr;
    Shader* frag = nullptr;
    std::string plainName;
    FontDescriptor font;
    std::map<int, TextCacheEntry> cache;
};

// The runtime's two text renderers, created at start-up.
extern TextRenderer* textSans;
extern TextRenderer* textPixel;
