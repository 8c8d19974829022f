/*
 * Checks the texture and renderbuffer wrappers against a live GL context. Each test creates the GL
 * object, asks for immutable storage, uploads, sets parameters or binds it, then reads GL's own
 * state back with direct state access queries. It compares that state with what the wrapper
 * records: target, size (with depth 6 for cubes and 1 for two-dimensional shapes), internal format
 * and level count. Several tests pin down what the record holds after GL refuses a request, and
 * one checks that deleting through a BaseTexture pointer releases the GL name.
 */
#include "gl/Renderbuffer.h"
#include "gl/Texture1D.h"
#include "gl/Texture2D.h"
#include "gl/Texture3D.h"
#include "gl/TextureCube.h"
#include "tests/support/GlContext.h"

#include <memory>
#include <vector>

using TextureTest = GlTest;

namespace {

GLint textureInt(Texture& t, GLenum pname) {
    // -1 to start, so a refused query cannot pass as a real value.
    GLint v = -1;
    glGetTextureParameteriv(t.getHandle(), pname, &v);
    return v;
}

} // namespace

TEST_F(TextureTest, CreateUsesTheStoredTargetUnlessGivenAnother) {
    Texture2D plain("plain");
    // 0 means use the target given at construction.
    ASSERT_TRUE(plain.create(0));
    EXPECT_TRUE(plain.isCreated());
    EXPECT_EQ(textureInt(plain, GL_TEXTURE_TARGET), GL_TEXTURE_2D);

    Texture2D other("other");
    ASSERT_TRUE(other.create(GL_TEXTURE_CUBE_MAP));
    // GL made a cube map, but the wrapper still reports its constructed target: the argument only
    // affects the GL object.
    EXPECT_EQ(textureInt(other, GL_TEXTURE_TARGET), GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(other.getTarget(), GLenum(GL_TEXTURE_2D));
}

// Without a level count, levels follow mipLevelCount of the size. For example, 1000 x 600 gives
// ceil(log2 1000) = 10, 100 x 100 gives 7, 64 x 64 x 256 gives 8, and 640 gives 10.
TEST_F(TextureTest, StorageWithoutLevelCountAllocatesMipLevelCountLevels) {
    Texture1D t1("t1"), t1Texel("t1Texel");
    Texture2D square("square"), wide("wide"), texel("texel");
    Texture3D volume(GL_TEXTURE_3D, "volume"), volumeTexel(GL_TEXTURE_3D, "volumeTexel");
    Texture3D layers(GL_TEXTURE_2D_ARRAY, "layers"), deep(GL_TEXTURE_2D_ARRAY, "deep");
    TextureCube cube(GL_TEXTURE_CUBE_MAP, "cube"), cubeTexel(GL_TEXTURE_CUBE_MAP, "cubeTexel");
    for (Texture* t :
         std::initializer_list<Texture*>{&t1, &t1Texel, &square, &wide, &texel, &volume,
                                         &volumeTexel, &layers, &deep, &cube, &cubeTexel})
        ASSERT_TRUE(t->create(0));

    EXPECT_TRUE(t1.storage(GL_RGBA8, 640));
    EXPECT_TRUE(t1Texel.storage(GL_RGBA8, 1));
    EXPECT_TRUE(square.storage(GL_RGBA8, 1024, 1024));
    EXPECT_TRUE(wide.storage(GL_RGBA8, glm::ivec2(1000, 600)));
    EXPECT_TRUE(texel.storage(GL_RGBA8, 1, 1));
    EXPECT_TRUE(volume.storage(GL_RGBA8, glm::ivec3(64, 64, 256)));
    EXPECT_TRUE(volumeTexel.storage(GL_RGBA8, 1, 1, 1));
    // The layers of an array are not a side: its levels follow width and height only.
    EXPECT_TRUE(layers.storage(GL_RGBA8, glm::ivec3(64, 64, 256)));
    EXPECT_TRUE(deep.storage(GL_RGBA8, 1, 1, 3));
    EXPECT_TRUE(cube.storage(GL_RGBA16F, 100, 100));
    EXPECT_TRUE(cubeTexel.storage(GL_RGBA16F, 1, 1));

    struct Case {
        Texture* texture;
        GLint levels;
        glm::ivec3 size;
        GLenum format;
    };
    // The layers entry expects 6 because only 64 x 64 counts, and deep 1 x 1 x 3 gets one level.
    // Cubes record a depth of 6 although only width and height were given.
    const Case cases[] = {
        {&t1, 10, {640, 1, 1}, GL_RGBA8},         {&t1Texel, 1, {1, 1, 1}, GL_RGBA8},
        {&square, 10, {1024, 1024, 1}, GL_RGBA8}, {&wide, 10, {1000, 600, 1}, GL_RGBA8},
        {&texel, 1, {1, 1, 1}, GL_RGBA8},         {&volume, 8, {64, 64, 256}, GL_RGBA8},
        {&volumeTexel, 1, {1, 1, 1}, GL_RGBA8},   {&layers, 6, {64, 64, 256}, GL_RGBA8},
        {&deep, 1, {1, 1, 3}, GL_RGBA8},          {&cube, 7, {100, 100, 6}, GL_RGBA16F},
        {&cubeTexel, 1, {1, 1, 6}, GL_RGBA16F}};
    for (const Case& c : cases) {
        EXPECT_EQ(textureInt(*c.texture, GL_TEXTURE_IMMUTABLE_LEVELS), c.levels)
            << c.texture->getName();
        EXPECT_EQ(c.texture->getSize(), c.size) << c.texture->getName();
        EXPECT_EQ(c.texture->getInternalFormat(), c.format) << c.texture->getName();
    }
}

TEST_F(TextureTest, ExplicitLevelsAndCubeDepth) {
    TextureCube cube(GL_TEXTURE_CUBE_MAP, "cube");
    ASSERT_TRUE(cube.create(0));
    // An explicit count of 3 is kept as is, even though 512 would allow 10.
    EXPECT_TRUE(cube.storage(3, GL_RGBA8, 512, 512));
    EXPECT_EQ(cube.getSize(), glm::ivec3(512, 512, 6));
    EXPECT_EQ(textureInt(cube, GL_TEXTURE_IMMUTABLE_LEVELS), 3);

    Texture3D layers(GL_TEXTURE_2D_ARRAY, "layers");
    ASSERT_TRUE(layers.create(0));
    EXPECT_TRUE(layers.storage(1, GL_R8, glm::ivec3(16, 8, 4)));
    EXPECT_EQ(textureInt(layers, GL_TEXTURE_IMMUTABLE_LEVELS), 1);
    // An array's size string leaves out the layer count.
    EXPECT_EQ(layers.getSizeString(), "16x8");
}

TEST_F(TextureTest, FailedStorageStillRecordsSizeAndFormat) {
    // An unsized format, which immutable storage rejects.
    Texture2D unsized("unsized");
    ASSERT_TRUE(unsized.create(0));
    // GL refuses the unsized format, yet the requested size and format are recorded.
    EXPECT_FALSE(unsized.storage(GL_RGBA, 4, 2));
    EXPECT_EQ(unsized.getSize(), glm::ivec3(4, 2, 1));
    EXPECT_EQ(unsized.getInternalFormat(), GLenum(GL_RGBA));
    EXPECT_EQ(textureInt(unsized, GL_TEXTURE_IMMUTABLE_FORMAT), GL_FALSE);

    // Immutable storage cannot be given twice; the second request still overwrites the record.
    Texture2D twice("twice");
    ASSERT_TRUE(twice.create(0));
    EXPECT_TRUE(twice.storage(1, GL_RGBA8, 32, 32));
    // GL keeps the first 32 x 32 RGBA8 storage, but the recorded size and format now describe the
    // refused request.
    EXPECT_FALSE(twice.storage(1, GL_R32F, 8, 8));
    EXPECT_EQ(twice.getSize(), glm::ivec3(8, 8, 1));
    EXPECT_EQ(twice.getInternalFormat(), GLenum(GL_R32F));
}

TEST_F(TextureTest, MultisampleStorageNeedsAMultisampleTexture) {
    Texture2D plain("plain");
    ASSERT_TRUE(plain.create(0));
    // A plain 2D texture cannot take multisample storage, yet the size asked for is still
    // recorded.
    EXPECT_FALSE(plain.storageMultisample(1, 4, GL_RGBA8, 64, 32, true));
    EXPECT_EQ(plain.getSize(), glm::ivec3(64, 32, 1));

    Texture2D ms(GL_TEXTURE_2D_MULTISAMPLE, "ms");
    ASSERT_TRUE(ms.create(0));
    // Succeeds with a first argument of 7; the sample count read back is the one requested.
    EXPECT_TRUE(ms.storageMultisample(7, 4, GL_RGBA8, glm::ivec2(64, 32), true));
    GLint samples = 0;
    glGetTextureLevelParameteriv(ms.getHandle(), 0, GL_TEXTURE_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);
}

TEST_F(TextureTest, RenderbufferIgnoresLevelsAndCreateArgument) {
    Renderbuffer rb("rb");
    // A texture target passed to create is ignored: the object is still a renderbuffer.
    ASSERT_TRUE(rb.create(GL_TEXTURE_3D));
    EXPECT_TRUE(glIsRenderbuffer(rb.getHandle()));
    // The level count of 99 is ignored, and the GL width, height and format match the request.
    EXPECT_TRUE(rb.storage(99, GL_DEPTH24_STENCIL8, glm::ivec2(64, 32)));
    GLint w = 0, h = 0, format = 0;
    glGetNamedRenderbufferParameteriv(rb.getHandle(), GL_RENDERBUFFER_WIDTH, &w);
    glGetNamedRenderbufferParameteriv(rb.getHandle(), GL_RENDERBUFFER_HEIGHT, &h);
    glGetNamedRenderbufferParameteriv(rb.getHandle(), GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(glm::ivec3(w, h, format), glm::ivec3(64, 32, GL_DEPTH24_STENCIL8));
    EXPECT_EQ(rb.getSize(), glm::ivec3(64, 32, 1));
    EXPECT_EQ(rb.getSizeString(), "64x32");

    Renderbuffer msaa("msaa");
    ASSERT_TRUE(msaa.create(0));
    EXPECT_TRUE(msaa.storageMultisample(5, 4, GL_RGBA8, 16, 16));
    GLint samples = 0;
    glGetNamedRenderbufferParameteriv(msaa.getHandle(), GL_RENDERBUFFER_SAMPLES, &samples);
    // At least the requested count, since GL may give a renderbuffer more samples than asked for.
    EXPECT_GE(samples, 4);
}

TEST_F(TextureTest, SubImageUploadsAtTheGivenOffset) {
    Texture2D t("t");
    ASSERT_TRUE(t.create(0));
    ASSERT_TRUE(t.storage(1, GL_RGBA8, 4, 2));
    std::vector<unsigned char> zero(4 * 2 * 4, 0);
    // Zero-fills all of level 0 so that the bytes around the upload can be checked.
    ASSERT_TRUE(t.subImage(0, 0, 0, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE, zero.data()));
    const unsigned char texel[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(
        t.subImage(0, glm::ivec2(2, 1), glm::ivec2(2, 1), GL_RGBA, GL_UNSIGNED_BYTE, texel));
    // Columns 3 and 4 of a 4-wide texture: GL refuses, so false is returned and nothing is
    // written.
    EXPECT_FALSE(t.subImage(0, 3, 1, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel)); // past the edge

    std::vector<unsigned char> back(zero.size());
    glGetTextureImage(t.getHandle(), 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(back.size()),
                      back.data());
    // Row 1, column 2 of a 4-texel-wide RGBA8 image: (1 * 4 + 2) * 4 = byte 24. The 8 uploaded
    // bytes cover columns 2 and 3.
    const int at = (1 * 4 + 2) * 4;
    EXPECT_EQ(std::vector<unsigned char>(back.begin() + at, back.begin() + at + 8),
              std::vector<unsigned char>(texel, texel + 8));
    // Byte 23 is the alpha of column 1, just before the upload, and it must still be zero.
    EXPECT_EQ(back[at - 1], 0);
}

TEST_F(TextureTest, BothGroupsOfParameterOverloadsSetTheParameter) {
    Texture2D t("t");
    ASSERT_TRUE(t.create(0));
    GLfloat colour[4] = {};

    // The colour is passed once as a temporary and once, below, as a named non-const vector, so
    // both kinds of argument are exercised.
    EXPECT_TRUE(t.setParameter(GL_TEXTURE_BORDER_COLOR, glm::vec4(0.25f, 0.5f, 0.75f, 1.0f)));
    ASSERT_TRUE(t.getParameter(GL_TEXTURE_BORDER_COLOR, colour));
    EXPECT_EQ(glm::vec4(colour[0], colour[1], colour[2], colour[3]),
              glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));

    glm::vec4 mutableColour(1.0f, 0.0f, 0.5f, 0.0f);
    EXPECT_TRUE(t.setParameter(GL_TEXTURE_BORDER_COLOR, mutableColour));
    ASSERT_TRUE(t.getParameter(GL_TEXTURE_BORDER_COLOR, colour));
    EXPECT_EQ(glm::vec4(colour[0], colour[1], colour[2], colour[3]), mutableColour);

    glm::ivec4 swizzle(GL_BLUE, GL_GREEN, GL_RED, GL_ONE);
    EXPECT_TRUE(t.setParameter(GL_TEXTURE_SWIZZLE_RGBA, swizzle));
    GLint swz[4] = {};
    ASSERT_TRUE(t.getParameter(GL_TEXTURE_SWIZZLE_RGBA, swz));
    EXPECT_EQ(glm::ivec4(swz[0], swz[1], swz[2], swz[3]), swizzle);

    EXPECT_TRUE(t.setParameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST));
    EXPECT_EQ(textureInt(t, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_TRUE(t.setParameter(GL_TEXTURE_MIN_LOD, 2.5f));
    GLfloat lod = 0;
    ASSERT_TRUE(t.getParameter(GL_TEXTURE_MIN_LOD, &lod));
    EXPECT_EQ(lod, 2.5f);

    // GL rejects the value, and the wrapper reports it as false.
    EXPECT_FALSE(t.setParameter(GL_TEXTURE_MIN_FILTER, GL_RED)); // not a filter
}

TEST_F(TextureTest, BindAndMipmapsReachGL) {
    Texture2D t("t");
    ASSERT_TRUE(t.create(0));
    ASSERT_TRUE(t.storage(GL_RGBA8, 16, 16));
    EXPECT_TRUE(t.generateMipmaps());
    EXPECT_TRUE(t.bind(2));
    // Unit 2 is made active only to read its 2D binding. The test then unbinds the unit and goes
    // back to unit 0, so later tests see clean state.
    glActiveTexture(GL_TEXTURE2);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTextureUnit(2, 0);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(GLuint(bound), t.getHandle());
}

TEST_F(TextureTest, DeletingThroughTheBasePointerDeletesTheGLObject) {
    std::unique_ptr<BaseTexture> texture = std::make_unique<Texture2D>("t");
    std::unique_ptr<BaseTexture> rb = std::make_unique<Renderbuffer>("rb");
    ASSERT_TRUE(texture->create(0));
    ASSERT_TRUE(rb->create(0));
    const GLuint th = texture->getHandle(), rh = rb->getHandle();
    ASSERT_TRUE(glIsTexture(th));
    ASSERT_TRUE(glIsRenderbuffer(rh));
    // Destroying through the base pointer must reach each derived cleanup: both names stop being
    // GL objects.
    texture.reset();
    rb.reset();
    EXPECT_FALSE(glIsTexture(th));
    EXPECT_FALSE(glIsRenderbuffer(rh));
}
