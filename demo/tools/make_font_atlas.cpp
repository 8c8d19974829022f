// Makes a distance-field font atlas and its JSON descriptor from a TrueType font.
//
//   make_font_atlas FONT.ttf EM_PIXELS SPREAD OUT.png OUT.json
//
// Each glyph is rendered with FreeType's signed-distance-field renderer, `SPREAD` pixels of
// distance each side of the outline, and copied into the red, green and blue channels, so a
// median-of-three shader reads it like a multi-channel field. The descriptor holds "atlas",
// "metrics" and "glyphs" in em units (plane bounds) and atlas pixels (atlas bounds) with the
// y origin at the bottom of the image.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <nlohmann/json.hpp>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Rendered {
    std::uint32_t codePoint;
    double advance; // em units
    int left, top;  // bitmap origin in pixels, y up from the baseline
    int width, rows;
    std::vector<std::uint8_t> field;
    int atlasX = 0, atlasY = 0; // top-left in the image, y down
};

// Printable ASCII and the Latin-1 letters of common European names.
std::vector<std::uint32_t> characterSet() {
    std::vector<std::uint32_t> set;
    for (std::uint32_t c = 32; c < 127; ++c)
        set.push_back(c);
    for (std::uint32_t c :
         {0xC0u, 0xC1u, 0xC4u, 0xC5u, 0xC7u, 0xC9u, 0xD1u, 0xD6u, 0xD8u, 0xDCu, 0xDFu,
          0xE0u, 0xE1u, 0xE4u, 0xE5u, 0xE7u, 0xE8u, 0xE9u, 0xF1u, 0xF6u, 0xF8u, 0xFCu})
        set.push_back(c);
    return set;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "make_font_atlas: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6)
        return fail("usage: make_font_atlas FONT.ttf EM_PIXELS SPREAD OUT.png OUT.json");
    const std::string fontFile = argv[1];
    const int emPixels = std::stoi(argv[2]);
    FT_Int spread = std::stoi(argv[3]);
    const std::string pngFile = argv[4], jsonFile = argv[5];
    const int padding = 2; // empty texels between glyphs keep mipmaps from bleeding

    FT_Library library;
    if (FT_Init_FreeType(&library))
        return fail("cannot initialise FreeType");
    if (FT_Property_Set(library, "sdf", "spread", &spread))
        return fail("spread " + std::to_string(spread) + " not accepted (2 to 32)");
    FT_Face face;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face))
        return fail("cannot open " + fontFile);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(emPixels));
    const double unitsPerEm = face->units_per_EM;

    std::vector<Rendered> glyphs;
    for (std::uint32_t c : characterSet()) {
        if (FT_Get_Char_Index(face, c) == 0)
            return fail(fontFile + " has no glyph for U+" + std::to_string(c));
        if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING))
            return fail("cannot load a glyph");
        FT_GlyphSlot slot = face->glyph;
        Rendered glyph{c, slot->advance.x / 64.0 / emPixels, 0, 0, 0, 0, {}};
        // An outline without contours (the space) has no field, only an advance.
        if (slot->outline.n_contours > 0) {
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_SDF))
                return fail("cannot render U+" + std::to_string(c));
            const FT_Bitmap& bitmap = slot->bitmap;
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            glyph.width = static_cast<int>(bitmap.width);
            glyph.rows = static_cast<int>(bitmap.rows);
            for (int y = 0; y < glyph.rows; ++y)
                for (int x = 0; x < glyph.width; ++x)
                    glyph.field.push_back(bitmap.buffer[y * bitmap.pitch + x]);
        }
        glyphs.push_back(std::move(glyph));
    }

    // Shelf packing, tallest first, into an image 512 texels wide.
    const int atlasWidth = 512;
    std::vector<Rendered*> order;
    for (Rendered& g : glyphs)
        if (g.width > 0)
            order.push_back(&g);
    std::stable_sort(order.begin(), order.end(),
                     [](const Rendered* a, const Rendered* b) { return a->rows > b->rows; });
    int x = padding, y = padding, shelf = 0;
    for (Rendered* g : order) {
        if (x + g->width + padding > atlasWidth) {
            x = padding;
            y += shelf + padding;
            shelf = 0;
        }
        g->atlasX = x;
        g->atlasY = y;
        x += g->width + padding;
        shelf = std::max(shelf, g->rows);
    }
    const int atlasHeight = (y + shelf + padding + 3) / 4 * 4;

    std::vector<std::uint8_t> image(static_cast<std::size_t>(atlasWidth) * atlasHeight * 3, 0);
    for (const Rendered* g : order)
        for (int row = 0; row < g->rows; ++row)
            for (int col = 0; col < g->width; ++col) {
                std::uint8_t v = g->field[row * g->width + col];
                std::size_t at =
                    (static_cast<std::size_t>(g->atlasY + row) * atlasWidth + g->atlasX + col) * 3;
                image[at] = image[at + 1] = image[at + 2] = v;
            }
    if (!stbi_write_png(pngFile.c_str(), atlasWidth, atlasHeight, 3, image.data(), atlasWidth * 3))
        return fail("cannot write " + pngFile);

    nlohmann::ordered_json doc;
    doc["atlas"] = {{"type", "sdf"},       {"distanceRange", 2 * spread}, {"size", emPixels},
                    {"width", atlasWidth}, {"height", atlasHeight},       {"yOrigin", "bottom"}};
    doc["metrics"] = {{"emSize", 1},
                      {"lineHeight", face->height / unitsPerEm},
                      {"ascender", face->ascender / unitsPerEm},
                      {"descender", face->descender / unitsPerEm},
                      {"underlineY", face->underline_position / unitsPerEm},
                      {"underlineThickness", face->underline_thickness / unitsPerEm}};
    doc["glyphs"] = nlohmann::ordered_json::array();
    const double em = emPixels;
    for (const Rendered& g : glyphs) {
        nlohmann::ordered_json entry = {{"unicode", g.codePoint}, {"advance", g.advance}};
        if (g.width > 0) {
            entry["planeBounds"] = {{"left", g.left / em},
                                    {"bottom", (g.top - g.rows) / em},
                                    {"right", (g.left + g.width) / em},
                                    {"top", g.top / em}};
            entry["atlasBounds"] = {{"left", g.atlasX},
                                    {"bottom", atlasHeight - g.atlasY - g.rows},
                                    {"right", g.atlasX + g.width},
                                    {"top", atlasHeight - g.atlasY}};
        }
        doc["glyphs"].push_back(entry);
    }
    std::ofstream out(jsonFile);
    out << doc.dump(1) << '\n';
    if (!out)
        return fail("cannot write " + jsonFile);

    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
