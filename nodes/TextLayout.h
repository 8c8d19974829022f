#pragma once

#include "gl/VertexTypes.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>
#include <vector>

// One laid-out line of text.
struct TextEntry {
    // The line's bytes, without its newline.
    std::string text;
    // (pen start x, pen start y, width, height): offset from the block position and size.
    glm::vec4 offsetSize{0.0f};
    unsigned utf8Length = 0;
};

// A laid-out block of lines, placed by its anchor.
struct MultiTextEntry {
    // The block's offset from the anchor point.
    glm::vec2 position{0.0f};
    std::vector<TextEntry> lines;
    // Code points of all lines together: the glyph count the vertex buffer must hold.
    unsigned utf8LengthTotal = 0;
};

// One corner of a glyph quad: position in descriptor units, atlas coordinate in atlas pixels.
struct TextVertex {
    glm::vec4 position;
    glm::vec2 atlas;
    static constexpr std::array<VertexAttribute, 2> attributes{{{0, 4, 0}, {1, 2, 16}}};
};
static_assert(sizeof(TextVertex) == 24);
