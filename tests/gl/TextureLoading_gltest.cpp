/*
 * Checks, against a live GL context, how the texture types fill their storage from picture files.
 * Each test writes small pictures into the fixture's temporary directory, where every texel
 * records a tag, its row from the top and its column. It then loads them through Texture1D,
 * Texture2D, Texture3D or TextureCube and reads texels back with GL to see which picture row
 * landed where. The tests also check what a load records: internal format, size, number of
 * immutable levels, and the sRGB and layer display settings, including after loads that fail part
 * way.
 */
#include "gl/Texture1D.h"
#include "gl/Texture2D.h"
#include "gl/Texture3D.h"
#include "gl/TextureCube.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"

#include <stb_image_write.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Rgba = std::array<unsigned char, 4>;

// Every texel of a generated picture says where it came from: red the picture's tag, green
// its row counted from the top, blue its column.
Rgba texel(int tag, int rowFromTop, int x) {
    // Each value is cast to unsigned char, so tag, row and column must stay within 0..255 or they
    // wrap. The tests keep them small, and alpha is always 255.
    return {static_cast<unsigned char>(tag), static_cast<unsigned char>(rowFromTop),
            static_cast<unsigned char>(x), 255};
}

class TextureLoadingTest : public GlTest {
protected:
    // Pixels are pushed row by row from the top, so a row stride of w * 4 bytes matches the
    // buffer. EXPECT rather than ASSERT lets the caller go on with the path even if writing
    // failed.
    std::string png(const std::string& name, int w, int h, int tag) {
        std::vector<Rgba> pixels;
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x)
                pixels.push_back(texel(tag, row, x));
        const std::string path = dir.file(name);
        EXPECT_TRUE(stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4));
        return path;
    }

    // A float picture of one colour, stored without gamma.
    std::string hdr(const std::string& name, int w, int h, float value) {
        // Every one of the three channels of every texel gets the same value, so any texel read
        // back must equal it.
        std::vector<float> pixels(std::size_t(w) * h * 3, value);
        const std::string path = dir.file(name);
        EXPECT_TRUE(stbi_write_hdr(path.c_str(), w, h, 3, pixels.data()));
        return path;
    }

    // Lives as long as the fixture, so every written path stays valid until the test ends.
    testsupport::TempDir dir;
};

GLint textureInt(Texture& t, GLenum pname) {
    // Starts at -1 so that a query GL refuses reads back as an impossible value rather than a
    // plausible 0 or 1.
    GLint v = -1;
    glGetTextureParameteriv(t.getHandle(), pname, &v);
    return v;
}

// Texels of a w x h region of one layer (or face) of level 0, bottom row first.
std::vector<Rgba> readLayer(Texture& t, int w, int h, int z) {
    std::vector<Rgba> out(std::size_t(w) * h);
    // Reads depth 1 at z offset z; for a cube map this picks the face. The buffer size is passed
    // so GL cannot write past the vector.
    glGetTextureSubImage(t.getHandle(), 0, 0, 0, z, w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                         GLsizei(out.size() * sizeof(Rgba)), out.data());
    return out;
}

std::array<float, 4> readFloatTexel(Texture& t, int z) {
    std::array<float, 4> out{};
    // Reads texel (0, 0) of layer or face z as four floats, whatever the storage format.
    glGetTextureSubImage(t.getHandle(), 0, 0, 0, z, 1, 1, 1, GL_RGBA, GL_FLOAT, sizeof(out),
                         out.data());
    return out;
}

} // namespace

TEST_F(TextureLoadingTest, Texture2DIsFlippedSoTheBottomRowComesFirst) {
    const std::string file = png("pic.png", 8, 4, 7);
    Texture2D t("t");
    ASSERT_TRUE(t.create(0));
    // Loaded without mipmaps and as sRGB: the test expects one level, SRGB8_ALPHA8 and the sRGB
    // display flag set.
    EXPECT_TRUE(t.loadFromFile(file, false, true));
    EXPECT_EQ(t.getInternalFormat(), GLenum(GL_SRGB8_ALPHA8));
    EXPECT_EQ(t.getSize(), glm::ivec3(8, 4, 1));
    EXPECT_EQ(textureInt(t, GL_TEXTURE_IMMUTABLE_LEVELS), 1);
    EXPECT_TRUE(t.getDisplaySettings().srgb);
    const std::vector<Rgba> back = readLayer(t, 8, 4, 0);
    // For the 8 x 4 picture, GL row 0 is picture row 3 from the top. Index 3 * 8 + 5 is GL row 3,
    // column 5, which is the picture's top row.
    EXPECT_EQ(back[0], texel(7, 3, 0)); // GL row 0 is the picture's bottom row
    EXPECT_EQ(back[3 * 8 + 5], texel(7, 0, 5));

    // Storage is immutable: a second load into the same texture fails.
    EXPECT_FALSE(t.loadFromFile(file, false, true));
}

TEST_F(TextureLoadingTest, Texture2DMipmapsAndLinearFormat) {
    const std::string file = png("pic.png", 16, 8, 1);
    Texture2D t("t");
    ASSERT_TRUE(t.create(0));
    // Set beforehand so the test can show that a linear load clears the flag.
    t.getDisplaySettings().srgb = true;
    EXPECT_TRUE(t.loadFromFile(file, true, false));
    EXPECT_EQ(t.getInternalFormat(), GLenum(GL_RGBA8));
    // The largest side is 16, so mipLevelCount gives ceil(log2 16) = 4 levels: 16x8, 8x4, 4x2 and
    // 2x1.
    EXPECT_EQ(textureInt(t, GL_TEXTURE_IMMUTABLE_LEVELS), 4);
    EXPECT_FALSE(t.getDisplaySettings().srgb);
    // The last level holds the average of the picture, not undefined data.
    Rgba smallest{};
    // Reads texel (0, 0) of level 3. Every texel has red 1, so any averaging keeps 1 there; 0
    // would mean the level was never filled.
    glGetTextureSubImage(t.getHandle(), 3, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                         sizeof(smallest), smallest.data());
    EXPECT_EQ(smallest[0], 1);
    EXPECT_EQ(smallest[3], 255);
}

TEST_F(TextureLoadingTest, OneTexelPicturesLoadWithMipmaps) {
    const std::string file = png("texel.png", 1, 1, 6);
    Texture2D t2("t2");
    Texture1D t1("t1");
    TextureCube cube(GL_TEXTURE_CUBE_MAP, "cube");
    for (Texture* t : std::initializer_list<Texture*>{&t2, &t1, &cube})
        ASSERT_TRUE(t->create(0));
    EXPECT_TRUE(t2.loadFromFile(file, true, false));
    EXPECT_TRUE(t1.loadFromFile(file, true, false));
    // Only the float cube load allocates storage of its own.
    EXPECT_TRUE(
        cube.loadFacesFromFileFloat({file, file, file, file, file, file}, GL_RGBA16F, true));
    for (Texture* t : std::initializer_list<Texture*>{&t2, &t1, &cube})
        EXPECT_EQ(textureInt(*t, GL_TEXTURE_IMMUTABLE_LEVELS), 1) << t->getName();
    EXPECT_EQ(readLayer(t2, 1, 1, 0)[0], texel(6, 0, 0));
}

TEST_F(TextureLoadingTest, MissingOrDamagedFileReturnsFalseButSetsTheDisplayFlag) {
    // A file that names a picture but does not hold one, so decoding fails rather than opening.
    const std::string damaged = dir.write("damaged.png", "\x89PNG not really");
    for (const std::string& file : {dir.file("missing.png"), damaged}) {
        Texture2D t("t");
        ASSERT_TRUE(t.create(0));
        EXPECT_FALSE(t.loadFromFile(file, true, true));
        // The flag asked for is recorded even though the load failed; no storage was made, so
        // format stays 0 and the texture is not immutable.
        EXPECT_TRUE(t.getDisplaySettings().srgb);
        EXPECT_EQ(t.getInternalFormat(), 0u);
        EXPECT_EQ(textureInt(t, GL_TEXTURE_IMMUTABLE_FORMAT), GL_FALSE);

        Texture1D t1("t1");
        ASSERT_TRUE(t1.create(0));
        EXPECT_FALSE(t1.loadFromFileFloat(file, GL_RGBA32F, false));
    }
}

TEST_F(TextureLoadingTest, Texture1DTakesThePicturesBottomRow) {
    const std::string file = png("row.png", 16, 4, 3);
    Texture1D t("t");
    ASSERT_TRUE(t.create(0));
    EXPECT_TRUE(t.loadFromFile(file, false, false));
    // Only the picture's bottom row is kept, so the height becomes 1. The check below expects row
    // 3 from the top of the 16 x 4 picture.
    EXPECT_EQ(t.getSize(), glm::ivec3(16, 1, 1));
    std::vector<Rgba> back(16);
    glGetTextureImage(t.getHandle(), 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(back.size() * 4),
                      back.data());
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(back[x], texel(3, 3, x)) << x;
}

TEST_F(TextureLoadingTest, StripFillsLayersFromTheBottomTileUp) {
    // 10 rows in 3 tiles of 3 rows: the top row of the picture is left over.
    const std::string file = png("strip.png", 4, 10, 9);
    Texture3D t(GL_TEXTURE_2D_ARRAY, "t");
    ASSERT_TRUE(t.create(0));
    ASSERT_TRUE(t.storage(1, GL_RGBA8, 4, 3, 3));
    // A nonzero layer before the load shows that loading resets it to 0.
    t.getDisplaySettings().layer = 2;
    EXPECT_TRUE(t.loadStripFromFile(file, 3, false, true));
    EXPECT_TRUE(t.getDisplaySettings().srgb);
    EXPECT_EQ(t.getDisplaySettings().layer, 0);
    for (int layer = 0; layer < 3; ++layer) {
        const std::vector<Rgba> back = readLayer(t, 4, 3, layer);
        for (int y = 0; y < 3; ++y) {
            // GL row y of layer L is picture row (from the bottom) L * 3 + y.
            const int rowFromTop = 9 - (layer * 3 + y);
            EXPECT_EQ(back[y * 4 + 1], texel(9, rowFromTop, 1)) << layer << " " << y;
        }
    }

    // No layers: nothing to divide the picture into.
    EXPECT_FALSE(t.loadStripFromFile(file, 0, false, false));
    // A negative count fails just like zero.
    EXPECT_FALSE(t.loadStripFromFileFloat(file, -2, GL_RGBA8, false));
}

TEST_F(TextureLoadingTest, LayerLoadNeedsStorageAndTouchesOneLayer) {
    const std::string file = png("layer.png", 4, 4, 5);
    Texture3D bare(GL_TEXTURE_2D_ARRAY, "bare");
    ASSERT_TRUE(bare.create(0));
    // Without storage there is no layer to write into, so the load fails.
    EXPECT_FALSE(bare.loadLayerFromFile(file, 0, false, false));

    Texture3D t(GL_TEXTURE_2D_ARRAY, "t");
    ASSERT_TRUE(t.create(0));
    ASSERT_TRUE(t.storage(1, GL_RGBA8, 4, 4, 3));
    const std::vector<Rgba> zero(4 * 4 * 3, Rgba{});
    // All three layers are zero-filled first so that the untouched layers can be seen to stay
    // zero.
    ASSERT_TRUE(t.subImage(0, 0, 0, 0, 4, 4, 3, GL_RGBA, GL_UNSIGNED_BYTE, zero.data()));
    t.getDisplaySettings().layer = 1;
    EXPECT_TRUE(t.loadLayerFromFile(file, 1, false, false));
    EXPECT_EQ(t.getDisplaySettings().layer, 0);
    // Texel 0 of layer 1 is GL row 0, the picture's bottom row (row 3 from the top).
    EXPECT_EQ(readLayer(t, 4, 4, 1)[0], texel(5, 3, 0));
    EXPECT_EQ(readLayer(t, 4, 4, 0)[0], Rgba{});
    EXPECT_EQ(readLayer(t, 4, 4, 2)[0], Rgba{});
    // The storage has layers 0..2.
    EXPECT_FALSE(t.loadLayerFromFile(file, 3, false, false)); // past the last layer
}

TEST_F(TextureLoadingTest, CubeFacesStopAtTheFirstFailure) {
    std::array<std::string, 6> files;
    for (int face = 0; face < 6; ++face)
        files[face] = png("face" + std::to_string(face) + ".png", 4, 4, 10 + face);

    TextureCube t(GL_TEXTURE_CUBE_MAP, "cube");
    ASSERT_TRUE(t.create(0));
    // Three levels of 4x4, 2x2 and 1x1, which the mipmap check below reads.
    ASSERT_TRUE(t.storage(3, GL_RGBA8, 4, 4));
    const std::vector<Rgba> zero(4 * 4 * 6, Rgba{});
    ASSERT_TRUE(t.subImage(0, 0, 0, 0, 4, 4, 6, GL_RGBA, GL_UNSIGNED_BYTE, zero.data()));

    std::array<std::string, 6> broken = files;
    broken[2] = dir.file("missing.png");
    broken[4] = dir.file("missing too.png");
    t.getDisplaySettings().layer = 4;
    // Face 2 is missing, so faces 0 and 1 are uploaded and loading stops. Faces 3 to 5 stay zero
    // even though face 3 exists, and the second missing file is never reached.
    EXPECT_FALSE(t.loadFacesFromFile(broken, true, false));
    // The layer is reset even when the load fails.
    EXPECT_EQ(t.getDisplaySettings().layer, 0);
    for (int face = 0; face < 6; ++face) {
        const Rgba expected = face < 2 ? texel(10 + face, 3, 0) : Rgba{};
        EXPECT_EQ(readLayer(t, 4, 4, face)[0], expected) << face;
    }

    EXPECT_TRUE(t.loadFacesFromFile(files, true, false));
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(readLayer(t, 4, 4, face)[4 * 3 + 2], texel(10 + face, 0, 2)) << face;
    Rgba smallest{};
    // Level 2 is 1 x 1, and z 5 picks the last face. It can only hold red 15, face 5's tag, if
    // mipmaps were built after that face was uploaded.
    glGetTextureSubImage(t.getHandle(), 2, 0, 0, 5, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                         sizeof(smallest), smallest.data());
    EXPECT_EQ(smallest[0], 15); // mipmaps were generated after the six faces

    TextureCube bare(GL_TEXTURE_CUBE_MAP, "bare");
    ASSERT_TRUE(bare.create(0));
    // A cube without storage refuses a single-face 8-bit load.
    EXPECT_FALSE(bare.loadFaceFromFile(files[0], 0, false, false));
}

TEST_F(TextureLoadingTest, FloatLoadsKeepHdrValuesAndLinearise8BitOnes) {
    const std::string bright = hdr("bright.hdr", 2, 2, 2.5f);
    const std::string grey = dir.file("grey.png");
    const std::array<unsigned char, 4> greyTexel{128, 128, 128, 255};
    ASSERT_TRUE(stbi_write_png(grey.c_str(), 1, 1, 4, greyTexel.data(), 4));

    Texture2D t("t");
    ASSERT_TRUE(t.create(0));
    EXPECT_TRUE(t.loadFromFileFloat(bright, GL_RGBA32F, false));
    EXPECT_EQ(t.getInternalFormat(), GLenum(GL_RGBA32F));
    EXPECT_FALSE(t.getDisplaySettings().srgb);
    const std::array<float, 4> hdrTexel = readFloatTexel(t, 0);
    EXPECT_FLOAT_EQ(hdrTexel[0], 2.5f);
    // The picture has three channels, so alpha is filled in as 1.
    EXPECT_FLOAT_EQ(hdrTexel[3], 1.0f);

    Texture2D g("g");
    ASSERT_TRUE(g.create(0));
    EXPECT_TRUE(g.loadFromFileFloat(grey, GL_RGBA32F, false));
    // An 8-bit value is turned into linear light with a power of 2.2: 128 / 255 = 0.502 gives
    // about 0.2195.
    EXPECT_NEAR(readFloatTexel(g, 0)[0], std::pow(128.0f / 255.0f, 2.2f), 1e-4f);

    Texture3D layers(GL_TEXTURE_2D_ARRAY, "layers");
    ASSERT_TRUE(layers.create(0));
    ASSERT_TRUE(layers.storage(1, GL_RGBA16F, 2, 2, 2));
    // The layer goes into existing RGBA16F storage. Reading 2.5 back in green shows that the
    // storage format is used, not the GL_R8 that was asked for.
    EXPECT_TRUE(layers.loadLayerFromFileFloat(bright, 1, GL_R8, false));
    EXPECT_FLOAT_EQ(readFloatTexel(layers, 1)[1], 2.5f);
}

TEST_F(TextureLoadingTest, FloatCubeAllocatesFromTheFirstFaceOnly) {
    const std::string bright = hdr("bright.hdr", 4, 4, 3.0f);
    TextureCube fresh(GL_TEXTURE_CUBE_MAP, "fresh");
    ASSERT_TRUE(fresh.create(0));
    // A fresh cube gets storage from this one face: 4 x 4 with depth 6, in the format asked for,
    // and 2 levels because ceil(log2 4) = 2.
    EXPECT_TRUE(fresh.loadFaceFromFileFloat(bright, 3, GL_RGBA16F, true));
    EXPECT_EQ(fresh.getInternalFormat(), GLenum(GL_RGBA16F));
    EXPECT_EQ(fresh.getSize(), glm::ivec3(4, 4, 6));
    EXPECT_EQ(textureInt(fresh, GL_TEXTURE_IMMUTABLE_LEVELS), 2);
    EXPECT_FLOAT_EQ(readFloatTexel(fresh, 3)[2], 3.0f);
    // With storage in place the face is only uploaded: the format asked for plays no part.
    EXPECT_TRUE(fresh.loadFaceFromFileFloat(bright, 4, GL_RGBA32F, false));
    EXPECT_EQ(fresh.getInternalFormat(), GLenum(GL_RGBA16F));

    std::array<std::string, 6> files;
    files.fill(bright);
    TextureCube six(GL_TEXTURE_CUBE_MAP, "six");
    ASSERT_TRUE(six.create(0));
    // The test expects a single level here even though true is passed.
    EXPECT_TRUE(six.loadFacesFromFileFloat(files, GL_RGBA32F, true));
    EXPECT_EQ(textureInt(six, GL_TEXTURE_IMMUTABLE_LEVELS), 1);
    EXPECT_FLOAT_EQ(readFloatTexel(six, 5)[0], 3.0f);

    files[1] = dir.file("missing.hdr");
    TextureCube partial(GL_TEXTURE_CUBE_MAP, "partial");
    ASSERT_TRUE(partial.create(0));
    // Face 1 is missing, so the load fails after face 0.
    EXPECT_FALSE(partial.loadFacesFromFileFloat(files, GL_RGBA32F, false));
    EXPECT_EQ(partial.getInternalFormat(), GLenum(GL_RGBA32F)); // face 0 allocated it
}
