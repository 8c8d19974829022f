/*
 * Checks the CPU side of TextRenderer without a GL context: loading a glyph descriptor from a JSON
 * file, measuring a line, splitting text into lines, aligning and anchoring the block, and turning
 * a layout into vertices. The fixture writes a small hand-made font to a temporary file and loads
 * it into a fresh renderer for every test, so each expected number can be traced by hand.
 * measureText returns width, height and code point count; layoutText builds a MultiTextEntry whose
 * lines carry offset and size, and makeVertices expands that entry into six vertices per glyph.
 * Further tests cover the cache handle hash, the exact messages for a bad descriptor and the
 * node's declared variables.
 */
#include "nodes/TextRenderer.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace {

// A tiny font: 'A' and 'b' with bounds, 'q' whose top lies below the baseline, a space glyph
// without bounds. lineHeight 1.25 and ascender 1 keep the arithmetic exact in float.
nlohmann::json smallFont() {
    // Glyph 233 has only an advance; with yOrigin "bottom" the atlas bounds are used as written,
    // as the check of 'b''s atlas corners below shows.
    return nlohmann::json::parse(R"({
      "atlas": {"type": "msdf", "distanceRange": 4, "size": 32, "width": 64, "height": 32,
                "yOrigin": "bottom"},
      "metrics": {"emSize": 1, "lineHeight": 1.25, "ascender": 1, "descender": -0.25,
                  "underlineY": -0.125, "underlineThickness": 0.0625},
      "glyphs": [
        {"unicode": 32, "advance": 0.25},
        {"unicode": 65, "advance": 0.5,
         "planeBounds": {"left": 0, "bottom": 0, "right": 0.5, "top": 0.75},
         "atlasBounds": {"left": 0, "bottom": 0, "right": 16, "top": 24}},
        {"unicode": 98, "advance": 1,
         "planeBounds": {"left": 0.125, "bottom": -0.25, "right": 0.875, "top": 0.5},
         "atlasBounds": {"left": 16, "bottom": 2, "right": 40, "top": 26}},
        {"unicode": 113, "advance": 0.5,
         "planeBounds": {"left": 0, "bottom": -1, "right": 0.5, "top": -0.875}},
        {"unicode": 233, "advance": 0.75}
      ]
    })");
}

class TextLayoutTest : public ::testing::Test {
protected:
    // The temporary file only has to exist while loadFont reads it into the renderer.
    TextLayoutTest() : text("test") {
        testsupport::TempDir dir;
        text.loadFont(dir.write("font.json", smallFont().dump()));
    }
    TextRenderer text;
};

TEST_F(TextLayoutTest, DescriptorIsRead) {
    const FontDescriptor& font = text.getFont();
    EXPECT_EQ(font.width, 64);
    EXPECT_EQ(font.height, 32);
    EXPECT_TRUE(font.yOriginBottom);
    EXPECT_EQ(font.lineHeight, 1.25);
    EXPECT_EQ(font.glyphs.size(), 5u);
    EXPECT_EQ(font.glyphs.at(98).planeLeft, 0.125f);
    EXPECT_EQ(font.glyphs.at(98).atlasTop, 26.0f);
    // A glyph without planeBounds, such as the space, gets zero bounds.
    EXPECT_EQ(font.glyphs.at(32).planeTop, 0.0f);
}

TEST_F(TextLayoutTest, MeasuresValidPrefixOfOneLine) {
    struct Case {
        const char* text;
        glm::vec3 expected;
    };
    // Results are (width, height, code points): "Ab" adds the advances 0.5 + 1 = 1.5 and takes
    // 'A''s top of 0.75 over 'b''s 0.5; after an invalid byte or a cut-off sequence only 'A' is
    // measured.
    const Case cases[] = {
        {"", {0, 0, 0}},
        {"Ab", {1.5f, 0.75f, 2}},
        {"bA", {1.5f, 0.75f, 2}},
        {"Aq", {1.0f, -0.875f, 2}},       // the larger magnitude wins, sign kept
        {"A\xc3\xa9", {1.25f, 0.75f, 2}}, // é is one code point
        {"AZ", {0.75f, 0.75f, 2}},        // missing glyph measured as a space
        {"A\xff"
         "b",
         {0.5f, 0.75f, 1}},          // invalid byte cuts the line
        {"A\xc3", {0.5f, 0.75f, 1}}, // truncated sequence cuts the line
        {"\xed\xa0\x80"
         "A",
         {0, 0, 0}}, // encoded surrogate is invalid
    };
    for (const Case& c : cases)
        EXPECT_EQ(text.measureText(c.text, {1, 1}), c.expected) << c.text;
    // The scale multiplies both: width 1.5 * 2 = 3, height 0.75 * 4 = 3.
    EXPECT_EQ(text.measureText("Ab", {2, 4}), glm::vec3(3.0f, 3.0f, 2));

    // advanceScale stretches the advances but not the glyph quads.
    text.setVariable("advanceScale", 2.0f);
    EXPECT_EQ(text.measureText("Ab", {1, 1}), glm::vec3(3.0f, 0.75f, 2));
    // Two 'A's give 12 vertices. Vertex 6 starts the second quad one stretched advance, 0.5 * 2 =
    // 1.0, right of the first; vertex 11 is its top right corner, so 11 minus 6 is the quad's
    // plain width, 0.5.
    MultiTextEntry entry = text.layoutText("AA", {1, 1}, 0, 0);
    std::vector<TextVertex> vertices = text.makeVertices(entry, 2.0);
    ASSERT_EQ(vertices.size(), 12u);
    EXPECT_EQ(vertices[6].position.x - vertices[0].position.x, 1.0f);
    EXPECT_EQ(vertices[11].position.x - vertices[6].position.x, 0.5f);
}

TEST_F(TextLayoutTest, SplitsLinesAtLineFeedsOnly) {
    // Even empty text yields one line with zero length and zero offset and size, and no vertices
    // at all.
    MultiTextEntry empty = text.layoutText("", {1, 1}, 0, 6);
    ASSERT_EQ(empty.lines.size(), 1u);
    EXPECT_EQ(empty.utf8LengthTotal, 0u);
    EXPECT_EQ(empty.lines[0].offsetSize, glm::vec4(0));
    EXPECT_TRUE(text.makeVertices(empty, 1.0).empty());

    // One letter and a newline: a second, empty line one lineHeight down; the block height is
    // 0.5 * ascender - lineHeight.
    MultiTextEntry two = text.layoutText("A\n", {1, 1}, 0, 6);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_EQ(two.lines[1].text, "");
    EXPECT_EQ(two.lines[1].offsetSize.y, -1.25f);
    EXPECT_EQ(two.position, glm::vec2(0, 0.75f));

    // CRLF keeps the carriage return, measured as the space glyph; invalid bytes cut only
    // their own line.
    MultiTextEntry crlf = text.layoutText("A\r\nA\xff"
                                          "A\nbb",
                                          {1, 1}, 0, 0);
    ASSERT_EQ(crlf.lines.size(), 3u);
    EXPECT_EQ(crlf.lines[0].text, "A\r");
    EXPECT_EQ(crlf.lines[0].utf8Length, 2u);
    EXPECT_EQ(crlf.lines[0].offsetSize.z, 0.75f);
    EXPECT_EQ(crlf.lines[1].utf8Length, 1u);
    EXPECT_EQ(crlf.lines[2].utf8Length, 2u);
    EXPECT_EQ(crlf.lines[2].offsetSize.y, -2.5f);
    EXPECT_EQ(crlf.utf8LengthTotal, 5u);
    EXPECT_EQ(text.makeVertices(crlf, 1.0).size(), 30u);
}

TEST_F(TextLayoutTest, AlignsLinesToTheWidestAndScales) {
    // Line widths 2 ("bb") and 0.5 ("A").
    struct Case {
        int alignment;
        float secondOffset;
    };
    // Alignment 1 centres the narrower line, (2 - 0.5) / 2 = 0.75, and 2 right-aligns it, 2 - 0.5
    // = 1.5; 0 and other values such as 3 or -1 keep it at the left.
    const Case cases[] = {{0, 0.0f}, {1, 0.75f}, {2, 1.5f}, {3, 0.0f}, {-1, 0.0f}};
    for (const Case& c : cases) {
        MultiTextEntry entry = text.layoutText("bb\nA", {1, 1}, c.alignment, 0);
        EXPECT_EQ(entry.lines[0].offsetSize.x, 0.0f) << c.alignment;
        EXPECT_EQ(entry.lines[1].offsetSize.x, c.secondOffset) << c.alignment;
    }
    MultiTextEntry scaled = text.layoutText("bb\nA", {2, 4}, 2, 0);
    // Scale (2, 4) with right alignment: x (2 - 0.5) * 2 = 3, y -1.25 * 4 = -5, width 0.5 * 2 = 1,
    // height 0.75 * 4 = 3; anchor 0 puts the block at -ascender * 4 = -4.
    EXPECT_EQ(scaled.lines[1].offsetSize, glm::vec4(3.0f, -5.0f, 1.0f, 3.0f));
    EXPECT_EQ(scaled.position, glm::vec2(0, -4.0f));
}

TEST_F(TextLayoutTest, NineAnchorsPlaceTheBlock) {
    // One line "bb": W = 2, ascender A = 1, block height H = 0.5.
    const glm::vec2 expected[9] = {{0, -1},      {-1, -1},   {-2, -1},    {0, -0.25f}, {-1, -0.25f},
                                   {-2, -0.25f}, {0, -0.5f}, {-1, -0.5f}, {-2, -0.5f}};
    // Anchors run row by row: x is 0, -W / 2 or -W by column, y is -A, -H / 2 or -H by row, so
    // anchor 4 gives (-1, -0.25); a scaled layout scales the position by the same factors.
    for (int anchor = 0; anchor < 9; ++anchor) {
        EXPECT_EQ(text.layoutText("bb", {1, 1}, 0, anchor).position, expected[anchor]) << anchor;
        EXPECT_EQ(text.layoutText("bb", {2, 3}, 0, anchor).position,
                  expected[anchor] * glm::vec2(2, 3))
            << anchor;
    }
    // Anchor 9 is past the nine and leaves the block at the origin.
    EXPECT_EQ(text.layoutText("bb", {1, 1}, 0, 9).position, glm::vec2(0));
}

TEST_F(TextLayoutTest, WritesTwoTrianglesPerGlyph) {
    MultiTextEntry entry = text.layoutText("Ab\nA", {1, 1}, 0, 0);
    std::vector<TextVertex> v = text.makeVertices(entry, 1.0);
    ASSERT_EQ(v.size(), 18u);
    // 'b' follows 'A' at pen x 0.5 on the first line, which sits at the anchor's y of -1.
    const glm::vec4 corners[6] = {{0.625f, -0.5f, 0, 1},  {0.625f, -1.25f, 0, 1},
                                  {1.375f, -1.25f, 0, 1}, {0.625f, -0.5f, 0, 1},
                                  {1.375f, -1.25f, 0, 1}, {1.375f, -0.5f, 0, 1}};
    const glm::vec2 atlas[6] = {{16, 26}, {16, 2}, {40, 2}, {16, 26}, {40, 2}, {40, 26}};
    // Corners run top left, bottom left, bottom right, then top left, bottom right, top right; x
    // is pen 0.5 plus 0.125 or 0.875, y is -1 plus 0.5 or -0.25, and the atlas corners are 'b''s
    // atlasBounds unflipped.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[6 + i].position, corners[i]) << i;
        EXPECT_EQ(v[6 + i].atlas, atlas[i]) << i;
    }
    // The second line starts again at the left, one lineHeight lower.
    EXPECT_EQ(v[12].position, glm::vec4(0, -1.5f, 0, 1));

    // An entry edited to claim fewer code points than its lines hold is refused.
    entry.utf8LengthTotal = 2;
    try {
        text.makeVertices(entry, 1.0);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "text.utf8LengthTotal less than actual utf8 length of MultiTextEntry!");
    }
}

TEST(TextLayout, MissingGlyphWithoutSpaceUsesAZeroGlyph) {
    nlohmann::json doc = smallFont();
    doc["glyphs"].erase(0);
    // A later entry of the same code point replaces the earlier one.
    doc["glyphs"].push_back({{"unicode", 65}, {"advance", 2}});
    testsupport::TempDir dir;
    TextRenderer text("noSpace");
    text.loadFont(dir.write("font.json", doc.dump()));
    EXPECT_EQ(text.getFont().glyphs.count(32), 0u);
    // With the space erased and 'A' replaced by a boundless glyph of advance 2, "AZA" measures 2 +
    // 0 + 2 = 4 wide and 0 high.
    EXPECT_EQ(text.measureText("AZA", {1, 1}), glm::vec3(4.0f, 0.0f, 3));
    // Measuring a missing glyph in a font without a space inserts a zero glyph for code point 32
    // into the descriptor, as the counts before and after show.
    ASSERT_EQ(text.getFont().glyphs.count(32), 1u);
    EXPECT_EQ(text.getFont().glyphs.at(32).advance, 0.0);
}

TEST(TextLayout, CacheHandleIsFnv1aOfTheBytes) {
    struct Case {
        const char* text;
        std::uint32_t hash;
    };
    // The handle is the 32-bit FNV-1a hash cast to int, so hashes above INT_MAX compare as
    // negative ints.
    const Case cases[] = {{"", 0x811c9dc5u}, {"a", 0xe40c292cu}, {"foobar", 0xbf9cf968u}};
    for (const Case& c : cases)
        EXPECT_EQ(TextRenderer::cacheHandle(c.text), static_cast<int>(c.hash)) << c.text;
}

TEST(TextLayout, DescriptorErrorsNameTheFileAndKey) {
    struct Case {
        const char* pointer; // JSON pointer of the value to remove or replace
        nlohmann::json replacement;
        const char* message;
    };
    // A default-constructed json is null, which the loop reads as "erase the key".
    const nlohmann::json removed; // null: remove the key
    // Messages give the key's path with dots between members and [i] for array elements, as in
    // glyphs[2].planeBounds.top.
    const Case cases[] = {
        {"/atlas", removed, "key \"atlas\" not found"},
        {"/metrics/lineHeight", removed, "key \"metrics.lineHeight\" not found"},
        {"/atlas/width", 12.5, "key \"atlas.width\" is not an integer"},
        {"/atlas/yOrigin", 1, "key \"atlas.yOrigin\" is not a string"},
        {"/glyphs/1/advance", removed, "key \"glyphs[1].advance\" not found"},
        {"/glyphs/2/planeBounds/top", removed, "key \"glyphs[2].planeBounds.top\" not found"},
        {"/glyphs/0/unicode", "A", "key \"glyphs[0].unicode\" is not an integer"},
        {"/glyphs", nlohmann::json::object(), "key \"glyphs\" is not an array"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        nlohmann::json doc = smallFont();
        nlohmann::json::json_pointer pointer(c.pointer);
        // Erasing goes through the parent: for /glyphs/1/advance, the member advance is erased
        // from the object at /glyphs/1.
        if (c.replacement.is_null())
            doc[pointer.parent_pointer()].erase(pointer.back());
        else
            doc[pointer] = c.replacement;
        // Each case rewrites bad.json from the intact font and loads it into a fresh renderer, so
        // no earlier case leaks into it.
        const std::string file = dir.write("bad.json", doc.dump());
        TextRenderer text("bad");
        try {
            text.loadFont(file);
            ADD_FAILURE() << c.pointer << ": no exception";
        } catch (const std::runtime_error& error) {
            // The whole message is compared: the "glyph descriptor" prefix, the quoted path, then
            // the key's own message.
            EXPECT_EQ(std::string(error.what()), "glyph descriptor \"" + file + "\": " + c.message);
        }
    }

    // Whole numbers written with a fraction are integers all the same.
    nlohmann::json fractions = smallFont();
    fractions["atlas"]["width"] = 64.0;
    fractions["glyphs"][1]["unicode"] = 65.0;
    TextRenderer wholeNumbers("fractions");
    wholeNumbers.loadFont(dir.write("fractions.json", fractions.dump()));
    EXPECT_EQ(wholeNumbers.getFont().width, 64);
    EXPECT_EQ(wholeNumbers.getFont().glyphs.count(65), 1u);

    TextRenderer text("bad");
    // This path is never written, so loading fails and the message must contain the path.
    const std::string missing = dir.file("none.json");
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees
    // std::runtime_error.
    EXPECT_THROW(
        {
            try {
                text.loadFont(missing);
            } catch (const std::runtime_error& error) {
                EXPECT_NE(std::string(error.what()).find(missing), std::string::npos);
                throw;
            }
        },
        std::runtime_error);
    // Cut-off JSON is reported as std::runtime_error naming the file; nlohmann's own exceptions
    // derive from std::exception, not std::runtime_error, so the loader converts them.
    const std::string broken = dir.write("broken.json", "{\"atlas\": ");
    try {
        text.loadFont(broken);
        ADD_FAILURE() << "no exception for broken JSON";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(broken), std::string::npos);
    }
}

TEST(TextLayout, NodeDeclaresItsVariables) {
    TextRenderer text("textSans");
    EXPECT_STREQ(text.getName(), "textRenderer->textSans");
    // Nine declared variables; the checks cover one type and three defaults.
    EXPECT_EQ(text.getVariableTypes()->size(), 9u);
    EXPECT_EQ(text.getVariableTypes()->at("color"), NodeValueType::Vec4);
    EXPECT_EQ(text.getVariable<double>("smoothness"), 16.0);
    EXPECT_EQ(text.getVariable<bool>("additiveBlending"), false);
    EXPECT_EQ(text.getVariable<glm::vec4>("outlineColor"), glm::vec4(0, 0, 0, 1));
}

} // namespace
