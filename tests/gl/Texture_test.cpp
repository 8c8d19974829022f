/*
 * Checks, with no GL context, the pieces that are pure computation or recorded state: the mip
 * level count, each shape's size string, the values a texture or renderbuffer holds straight after
 * construction, and a buffer object's empty record. Sized writes a chosen size into the wrapper's
 * inherited size field, so size strings can be tested without allocating storage. BufferProbe
 * makes the buffer's protected fields public so they can be compared directly.
 */
#include "gl/BufferObject.h"
#include "gl/Renderbuffer.h"
#include "gl/Texture1D.h"
#include "gl/Texture2D.h"
#include "gl/Texture3D.h"
#include "gl/TextureCube.h"
#include "gl/mipLevelCount.h"

#include <gtest/gtest.h>

namespace {

// A texture-like object given a recorded size without GL.
template <typename T> struct Sized : T {
    // Constructs T from the remaining arguments, then overwrites the inherited size, which
    // construction leaves at zero.
    template <typename... Args> Sized(glm::ivec3 s, Args&&... args) : T(args...) { this->size = s; }
};

struct BufferProbe : BufferObject {
    using BufferObject::BufferObject;
    using BufferObject::dataSize;
    using BufferObject::isMutableData;
    using BufferObject::storageFlags;
    using BufferObject::usage;
};

} // namespace

TEST(MipLevelCount, IsTheCeilingOfLog2OfTheLargestSideButAtLeastOne) {
    struct Case {
        int w, h, d, levels;
    };
    // h or d of 0 means the form without that side. A largest side of 1 has its one level.
    const Case cases[] = {
        {1000, 0, 0, 10},   {1920, 0, 0, 11},    {960, 0, 0, 10},    {1024, 0, 0, 10},
        {1, 0, 0, 1},       {2, 0, 0, 1},        {3, 0, 0, 2},       {1000, 600, 0, 10},
        {600, 1000, 0, 10}, {1024, 1024, 0, 10}, {1024, 512, 0, 10}, {1, 1, 0, 1},
        {64, 64, 256, 8},   {256, 64, 64, 8},    {1, 1, 1, 1},       {5, 3, 2, 3},
    };
    for (const Case& c : cases) {
        // A nonzero d picks the three-side form, otherwise a nonzero h picks the two-side form.
        const int levels = c.d   ? mipLevelCount(c.w, c.h, c.d)
                           : c.h ? mipLevelCount(c.w, c.h)
                                 : mipLevelCount(c.w);
        EXPECT_EQ(levels, c.levels) << c.w << " " << c.h << " " << c.d;
    }
    // An empty or negative size (a minimised window's viewport) asks for no levels rather than
    // converting an infinite logarithm.
    EXPECT_EQ(mipLevelCount(0), 0);
    EXPECT_EQ(mipLevelCount(-4), 0);
    EXPECT_EQ(mipLevelCount(0, 0), 0);
    EXPECT_EQ(mipLevelCount(0, 0, 0), 0);
}

TEST(TextureSizeString, DependsOnTheShape) {
    const glm::ivec3 size{640, 480, 6};
    Sized<Texture> plain(size, GL_TEXTURE_2D, "plain");
    Sized<Texture1D> t1(size, "t1");
    Sized<Texture2D> t2(size, "t2");
    Sized<Texture3D> t3(size, GL_TEXTURE_2D_ARRAY, "t3");
    Sized<TextureCube> cube(size, GL_TEXTURE_CUBE_MAP, "cube");
    Sized<Renderbuffer> rb(size, "rb");
    // The plain Texture gives an empty string, Texture1D gives only the width, and the other
    // shapes give width x height, leaving out the depth of 6.
    EXPECT_EQ(plain.getSizeString(), "");
    EXPECT_EQ(t1.getSizeString(), "640");
    for (BaseTexture* t : std::initializer_list<BaseTexture*>{&t2, &t3, &cube, &rb})
        EXPECT_EQ(t->getSizeString(), "640x480") << t->getName();
}

TEST(TextureConstruction, DoesNoGLWorkAndNamesTheTarget) {
    struct Case {
        BaseTexture* texture;
        GLenum target;
    };
    Texture1D t1("t1");
    Texture2D t2("t2");
    Texture2D ms(GL_TEXTURE_2D_MULTISAMPLE, "ms");
    Texture3D t3(GL_TEXTURE_3D, "t3");
    TextureCube cube(GL_TEXTURE_CUBE_MAP, "cube");
    Renderbuffer rb("rb");
    const Case cases[] = {
        {&t1, GL_TEXTURE_1D}, {&t2, GL_TEXTURE_2D},         {&ms, GL_TEXTURE_2D_MULTISAMPLE},
        {&t3, GL_TEXTURE_3D}, {&cube, GL_TEXTURE_CUBE_MAP}, {&rb, GL_RENDERBUFFER}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.texture->getTarget(), c.target) << c.texture->getName();
        EXPECT_EQ(c.texture->getHandle(), 0u);
        EXPECT_EQ(c.texture->getSize(), glm::ivec3(0));
        EXPECT_EQ(c.texture->getInternalFormat(), 0u);
        const TextureDisplaySettings& d = c.texture->getDisplaySettings();
        EXPECT_FALSE(d.viewerOpen || d.fit || d.srgb || d.point);
        EXPECT_EQ(d.scale, 1.0f);
        EXPECT_EQ(d.layer, 0);
    }
    EXPECT_FALSE(t2.isCreated());
    // Objects without a GL name are destroyed here without a context: no GL call is made.
}

TEST(BufferObjectConstruction, RecordsNothingBeforeStorageOrData) {
    BufferProbe buffer(GL_ARRAY_BUFFER, "vbo");
    EXPECT_EQ(buffer.getTarget(), GLenum(GL_ARRAY_BUFFER));
    EXPECT_FALSE(buffer.isMutable());
    EXPECT_EQ(buffer.dataSize, 0);
    EXPECT_EQ(buffer.usage, 0u);
    EXPECT_EQ(buffer.storageFlags, 0u);
    // Captures standard output to show that destroying a buffer that was never created prints
    // nothing.
    testing::internal::CaptureStdout();
    { BufferObject never(GL_ARRAY_BUFFER, "never"); }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
