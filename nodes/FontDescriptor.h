#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <string>

// One glyph of a distance-field font; fields the descriptor omits stay zero.
struct FontGlyph {
    double advance = 0.0;
    // The glyph quad relative to the pen position, in descriptor units.
    float planeLeft = 0.0f, planeBottom = 0.0f, planeRight = 0.0f, planeTop = 0.0f;
    // The glyph's rectangle in the atlas image, in atlas pixels.
    float atlasLeft = 0.0f, atlasBottom = 0.0f, atlasRight = 0.0f, atlasTop = 0.0f;
};

// The atlas, metrics and glyph table of a distance-field font, read from its JSON descriptor.
struct FontDescriptor {
    double distanceRange = 0.0;
    double size = 0.0;
    int width = 0;
    int height = 0;
    bool yOriginBottom = false;
    double emSize = 0.0;
    double lineHeight = 0.0;
    double ascender = 0.0;
    double descender = 0.0;
    double underlineY = 0.0;
    double underlineThickness = 0.0;
    std::map<std::uint32_t, FontGlyph> glyphs;

    // Reads the descriptor file. A file that cannot be opened or parsed, a missing key or a
    // value of the wrong type throws std::runtime_error naming the file and the key.
    void load(const std::string& file);
    // Fills the descriptor from parsed JSON; `file` only names the source in errors.
    void read(const nlohmann::json& document, const std::string& file);
    // The glyph of a code point, else the space glyph; a table without a space gets an all-zero
    // one, so a missing character advances by nothing and draws an empty quad.
    const FontGlyph& glyph(std::uint32_t codePoint);
};
