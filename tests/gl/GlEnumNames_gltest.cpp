/*
 * Checks the enum-to-text tables: their sizes and sample rows against registry values, how
 * enumText treats a value it lacks, and, with a GL context, that every listed format and texture
 * target is one GL accepts.
 */
#include "gl/GlEnumNames.h"
#include "tests/support/GlContext.h"

#include <cstring>
#include <set>
#include <string>

using GlEnumNamesTest = GlTest;

TEST(GlEnumNames, TablesHoldTheirRows) {
    EXPECT_EQ(bufferTargetNames.size(), 14u);
    EXPECT_EQ(internalFormatNames.size(), 61u);
    EXPECT_EQ(shaderTypeNames.size(), 6u);
    EXPECT_EQ(textureTargetNames.size(), 12u);

    // Values as the GL registry numbers them, so a wrong constant in a row shows.
    struct Case {
        std::unordered_map<GLenum, const char*>* table;
        GLenum value;
        const char* text;
    };
    // Each row is looked up by the registry value rather than the GL macro, so a table built from
    // a wrong macro would fail here.
    const Case cases[] = {
        {&bufferTargetNames, 0x90D2, "shader storage"},
        {&bufferTargetNames, 0x88EB, "pixel pack"},
        {&bufferTargetNames, 0x8892, "vertex buffer"},
        {&bufferTargetNames, 0x8F3F, "draw indirect buffer"},
        {&shaderTypeNames, 0x8B30, "fragment"},
        {&shaderTypeNames, 0x8E88, "tesselation control"},
        {&shaderTypeNames, 0x91B9, "compute"},
        {&textureTargetNames, 0x0DE1, "GL_TEXTURE_2D"},
        {&textureTargetNames, 0x8513, "GL_TEXTURE_CUBE_MAP"},
        {&textureTargetNames, 0x8D41, "GL_RENDERBUFFER"},
        {&internalFormatNames, 0x881A, "GL_RGBA16F"},
        {&internalFormatNames, 0x8058, "GL_RGBA8"},
        {&internalFormatNames, 0x8C43, "GL_SRGB8_ALPHA8"},
        {&internalFormatNames, 0x8C3A, "GL_R11F_G11F_B10F"},
        {&internalFormatNames, 0x8D7C, "GL_RGBA8UI"},
        {&internalFormatNames, 0x2A10, "GL_R3_G3_B2"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.table->count(c.value), 1u) << c.text;
        EXPECT_STREQ(c.table->at(c.value), c.text);
    }
}

// enumText inserts a null row for a value it lacks, and the placeholder gives four hex digits. Two
// misses take the copy from 61 to 63 rows; working on a copy keeps the shared table intact.
TEST(GlEnumNames, MissingValueGetsAPlaceholderAndAnEmptyRow) {
    std::unordered_map<GLenum, const char*> table = internalFormatNames;
    EXPECT_EQ(enumText(table, GL_RGBA32F), "GL_RGBA32F");
    EXPECT_EQ(enumText(table, GL_DEPTH24_STENCIL8), "(unnamed 0x88F0)");
    EXPECT_EQ(enumText(table, 0), "(unnamed 0x0000)");
    EXPECT_EQ(table.size(), 63u);
    EXPECT_EQ(table.at(GL_DEPTH24_STENCIL8), nullptr);
}

// Every format of the table is one GL knows as a colour format; every target but the
// renderbuffer makes a texture.
TEST_F(GlEnumNamesTest, RowsAreGLColourFormatsAndTextureTargets) {
    // Collecting the texts checks that the 61 rows have 61 distinct names.
    std::set<std::string> texts;
    for (auto& [format, text] : internalFormatNames) {
        ASSERT_NE(text, nullptr);
        texts.insert(text);
        GLint supported = GL_FALSE;
        glGetInternalformativ(GL_TEXTURE_2D, format, GL_INTERNALFORMAT_SUPPORTED, 1, &supported);
        EXPECT_EQ(supported, GL_TRUE) << text;
        GLint depthBits = -1;
        // A depth size of 0 rules out depth and stencil formats in the table.
        glGetInternalformativ(GL_TEXTURE_2D, format, GL_INTERNALFORMAT_DEPTH_SIZE, 1, &depthBits);
        EXPECT_EQ(depthBits, 0) << text;
        EXPECT_EQ(std::strncmp(text, "GL_", 3), 0) << text;
    }
    EXPECT_EQ(texts.size(), 61u);
    // The queries must not have raised a GL error, e.g. for a format GL does not know.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    for (auto& [target, text] : textureTargetNames) {
        // A renderbuffer is in the table but is not a texture target.
        if (target == GL_RENDERBUFFER) {
            continue;
        }
        GLuint texture = 0;
        glCreateTextures(target, 1, &texture);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << text;
        // A buffer texture is deleted before the target query, which this test does not make for
        // it.
        if (target == GL_TEXTURE_BUFFER) {
            glDeleteTextures(1, &texture);
            continue; // has no parameters to ask
        }
        GLint reported = 0;
        glGetTextureParameteriv(texture, GL_TEXTURE_TARGET, &reported);
        EXPECT_EQ(GLenum(reported), target) << text;
        glDeleteTextures(1, &texture);
    }
}
