// Measuring, layout and vertex records of TextRenderer: everything that needs no GL.
#include "nodes/TextRenderer.h"

#include "gl/BufferObject.h"

#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Calls f for each code point of the text's longest valid UTF-8 prefix: an invalid or truncated
// sequence silently cuts the rest of the line.
template <typename F> void forEachCodePoint(const std::string& text, F f) {
    // The unchecked decoder is used only up to the first invalid byte, so it never reads a
    // malformed sequence. For example, "ab", then byte 0xFF, then "cd" yields only 'a' and 'b'.
    auto end = utf8::find_invalid(text.begin(), text.end());
    for (auto it = text.begin(); it != end;)
        f(utf8::unchecked::next(it));
}

} // namespace

// The variable stays at 1.0 until set.
double TextRenderer::advanceScaleValue() const {
    return getVariable<double>("advanceScale").value_or(1.0);
}

// Width sums each advance times advanceScale. Height is the planeTop with the largest magnitude
// among the glyphs, not the font's line height. For example, advances 0.5 and 0.6 at advanceScale
// 1 give width 1.1. An empty line gives (0, 0, 0).
glm::vec3 TextRenderer::measureText(std::string text, glm::vec2 scale) {
    float width = 0.0f, height = 0.0f, count = 0.0f;
    const auto advanceScale = static_cast<float>(advanceScaleValue());
    forEachCodePoint(text, [&](std::uint32_t codePoint) {
        const FontGlyph& glyph = font.glyph(codePoint);
        width = static_cast<float>(static_cast<double>(advanceScale) * glyph.advance + width);
        if (std::fabs(glyph.planeTop) > std::fabs(height))
            height = glyph.planeTop;
        count += 1.0f;
    });
    return {width * scale.x, height * scale.y, count};
}

// y starts at lineHeight and drops before each line, so the first line sits at 0 and the second at
// -lineHeight. An empty text still yields one empty line, and a trailing newline adds an empty
// last line.
MultiTextEntry TextRenderer::layoutText(std::string text, glm::vec2 scale, int alignment,
                                        int anchor) {
    MultiTextEntry result;
    const auto lineHeight = static_cast<float>(font.lineHeight);
    float y = lineHeight, maxWidth = 0.0f;
    std::size_t start = 0;
    while (true) {
        y = y - lineHeight;
        std::size_t newline = text.find('\n', start);
        std::size_t end = newline == std::string::npos ? text.size() : newline;
        TextEntry line;
        line.text = text.substr(start, end - start);
        glm::vec3 size = measureText(line.text, {1.0f, 1.0f});
        line.offsetSize = {0.0f, y, size.x, size.y};
        line.utf8Length = static_cast<unsigned>(size.z);
        maxWidth = std::max(maxWidth, size.x);
        result.utf8LengthTotal += line.utf8Length;
        result.lines.push_back(std::move(line));
        if (newline == std::string::npos)
            break;
        start = newline + 1;
    }
    const auto ascender = static_cast<float>(font.ascender);
    // y here is the last line's offset. For example, with ascender 0.9, lineHeight 1.2 and three
    // lines, y is -2.4 and blockHeight is 0.45 - 2.4 = -1.95.
    const auto blockHeight = static_cast<float>(0.5 * font.ascender + y);

    // Alignment values other than 1 and 2 leave every line at x 0. Scaling comes after alignment,
    // so the centring uses unscaled widths.
    for (TextEntry& line : result.lines) {
        float width = line.offsetSize.z;
        if (alignment == 1)
            line.offsetSize.x = (maxWidth - width) * 0.5f;
        else if (alignment == 2)
            line.offsetSize.x = maxWidth - width;
        line.offsetSize *= glm::vec4(scale.x, scale.y, scale.x, scale.y);
    }

    const float w = maxWidth, h = blockHeight;
    // Columns shift x by 0, -w/2 or -w. The top row uses -ascender, and the middle and bottom rows
    // use half and all of blockHeight. Anchors outside 0 to 8 leave the block at the origin. w and
    // h are unscaled until the multiply below.
    switch (anchor) {
    case 0:
        result.position = {0.0f, -ascender};
        break;
    case 1:
        result.position = {-w * 0.5f, -ascender};
        break;
    case 2:
        result.position = {-w, -ascender};
        break;
    case 3:
        result.position = {0.0f, -h * 0.5f};
        break;
    case 4:
        result.position = {-w * 0.5f, -h * 0.5f};
        break;
    case 5:
        result.position = {-w, -h * 0.5f};
        break;
    case 6:
        result.position = {0.0f, -h};
        break;
    case 7:
        result.position = {-w * 0.5f, -h};
        break;
    case 8:
        result.position = {-w, -h};
        break;
    default:
        result.position = {0.0f, 0.0f};
        break;
    }
    result.position *= scale;
    return result;
}

// The vector is sized from utf8LengthTotal and zero-filled. An entry edited to hold more code
// points than counted throws, while fewer leaves zero vertices at the end. Each glyph becomes
// triangles (top-left, bottom-left, bottom-right) and (top-left, bottom-right, top-right) from its
// plane and atlas bounds.
std::vector<TextVertex> TextRenderer::makeVertices(const MultiTextEntry& entry,
                                                   double advanceScale) {
    const std::size_t reserved = static_cast<std::size_t>(entry.utf8LengthTotal) * 6;
    std::vector<TextVertex> vertices(reserved, TextVertex{glm::vec4(0.0f), glm::vec2(0.0f)});
    std::size_t next = 0;
    for (const TextEntry& line : entry.lines) {
        glm::vec2 pen = entry.position + glm::vec2(line.offsetSize);
        forEachCodePoint(line.text, [&](std::uint32_t codePoint) {
            if (next + 6 > reserved)
                throw std::runtime_error(
                    "text.utf8LengthTotal less than actual utf8 length of MultiTextEntry!");
            const FontGlyph& g = font.glyph(codePoint);
            const float x0 = pen.x + g.planeLeft, x1 = pen.x + g.planeRight;
            const float y0 = pen.y + g.planeBottom, y1 = pen.y + g.planeTop;
            auto put = [&](float x, float y, float u, float v) {
                vertices[next++] = TextVertex{{x, y, 0.0f, 1.0f}, {u, v}};
            };
            put(x0, y1, g.atlasLeft, g.atlasTop);
            put(x0, y0, g.atlasLeft, g.atlasBottom);
            put(x1, y0, g.atlasRight, g.atlasBottom);
            put(x0, y1, g.atlasLeft, g.atlasTop);
            put(x1, y0, g.atlasRight, g.atlasBottom);
            put(x1, y1, g.atlasRight, g.atlasTop);
            // For example, advance 0.5 at advanceScale 2 moves the pen 1.0 to the right.
            pen.x = static_cast<float>(advanceScale * g.advance + pen.x);
        });
    }
    return vertices;
}

// The returned count is the vector's size, utf8LengthTotal times 6, and includes any zero-filled
// tail.
int TextRenderer::buildVertices(MultiTextEntry& entry, BufferObject* buffer, double advanceScale) {
    std::vector<TextVertex> vertices = makeVertices(entry, advanceScale);
    buffer->setData(vertices.data(), static_cast<GLsizeiptr>(vertices.size() * sizeof(TextVertex)),
                    GL_DYNAMIC_DRAW);
    return static_cast<int>(vertices.size());
}

void TextRenderer::loadFont(const std::string& descriptorFile) {
    font.load(descriptorFile);
}

// Bytes are read as unsigned char, so UTF-8 bytes above 127 hash as 128 to 255. Hashes of 2^31 and
// above come out negative as int.
int TextRenderer::cacheHandle(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return static_cast<int>(hash);
}
