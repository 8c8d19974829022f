/*
 * Tests Framebuffer and DefaultFramebuffer against a live GL context: attachments, size, binding
 * and viewport, draw buffers, blits, cube-map layers, and deletion of local objects. Local
 * textures and renderbuffers are created through the framebuffer, which owns and deletes them.
 * Binding any framebuffer updates the global currentFramebuffer and the GL viewport, so the
 * fixture's TearDown unbinds and clears that pointer after every test.
 */
#include "gl/DefaultFramebuffer.h"
#include "gl/Framebuffer.h"
#include "gl/Renderbuffer.h"
#include "gl/Texture2D.h"
#include "gl/TextureCube.h"
#include "runtime/DemoWindow.h"
#include "tests/support/GlContext.h"

#include <memory>

namespace {

// The current GL viewport as x, y, width, height.
glm::ivec4 viewport() {
    glm::ivec4 v{};
    glGetIntegerv(GL_VIEWPORT, &v[0]);
    return v;
}

// Draw buffer i of a framebuffer, read back through the draw binding.
GLint drawBuffer(GLuint fb, GLint i) {
    // This leaves fb bound for drawing, so tests call it only where a changed binding does not
    // matter.
    GLint value = -1;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
    glGetIntegerv(GL_DRAW_BUFFER0 + i, &value);
    return value;
}

GLint attachmentParameter(GLuint fb, GLenum attachment, GLenum pname) {
    GLint value = -1;
    glGetNamedFramebufferAttachmentParameteriv(fb, attachment, pname, &value);
    return value;
}

class FramebufferTest : public GlTest {
protected:
    // Resets the binding and the global pointer before the context goes away, so no test sees a
    // framebuffer left current by another.
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        currentFramebuffer = nullptr;
        GlTest::TearDown();
    }

    // A local RGBA8 colour texture of one level, attached at the given point.
    Texture2D* colorTexture(Framebuffer& fb, const char* name, GLenum attachment, int w, int h) {
        // The framebuffer owns the texture and returns it as the base type; the cast holds because
        // GL_TEXTURE_2D makes a Texture2D.
        auto* t = static_cast<Texture2D*>(fb.newLocalTexture(name, GL_TEXTURE_2D));
        EXPECT_TRUE(t->create(0));
        EXPECT_TRUE(t->storage(1, GL_RGBA8, w, h));
        EXPECT_TRUE(fb.attach(attachment, t, 0));
        return t;
    }
};

} // namespace

TEST_F(FramebufferTest, AttachmentsGiveTheSizeAndBindSetsTheViewport) {
    Framebuffer fb("fb");
    ASSERT_TRUE(fb.create(0));
    Texture2D* color = colorTexture(fb, "color", GL_COLOR_ATTACHMENT0, 1280, 720);
    auto* depth = fb.newLocalRenderbuffer("depthStencil");
    ASSERT_TRUE(depth->create(0));
    ASSERT_TRUE(depth->storage(1, GL_DEPTH24_STENCIL8, 1280, 720));
    ASSERT_TRUE(fb.attach(GL_DEPTH_STENCIL_ATTACHMENT, depth, 0));

    // The size comes from the texture attachment; the third component is 1 for a plain 2D texture.
    EXPECT_EQ(fb.getSize(), glm::ivec3(1280, 720, 1));
    EXPECT_EQ(fb.checkStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(attachmentParameter(fb.getHandle(), GL_COLOR_ATTACHMENT0,
                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(color->getHandle()));
    // A GL_DEPTH_STENCIL_ATTACHMENT shows up under GL_DEPTH_ATTACHMENT in GL's query.
    EXPECT_EQ(attachmentParameter(fb.getHandle(), GL_DEPTH_ATTACHMENT,
                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
              GL_RENDERBUFFER);
    EXPECT_EQ(fb.getAttachments().size(), 2u);

    // Any target makes the framebuffer current and sets its viewport.
    for (GLenum target : {GL_FRAMEBUFFER, GL_READ_FRAMEBUFFER, GL_DRAW_FRAMEBUFFER}) {
        glViewport(1, 2, 3, 4);
        // Clearing the pointer first proves that each bind sets it, not an earlier iteration.
        currentFramebuffer = nullptr;
        ASSERT_TRUE(fb.bind(target)) << target;
        EXPECT_EQ(currentFramebuffer, &fb);
        EXPECT_TRUE(fb.isBound());
        EXPECT_EQ(viewport(), glm::ivec4(0, 0, 1280, 720));
    }
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(fb.getHandle()));

    // A failed bind changes neither the current framebuffer nor the viewport.
    Framebuffer other("other");
    glViewport(1, 2, 3, 4);
    // GL_TEXTURE_2D is no framebuffer target, so bind fails before touching any state.
    EXPECT_FALSE(other.bind(GL_TEXTURE_2D));
    EXPECT_EQ(currentFramebuffer, &fb);
    EXPECT_EQ(viewport(), glm::ivec4(1, 2, 3, 4));
}

// Renderbuffer attachments do not feed getSize, so a framebuffer with only a renderbuffer reports
// zero, and binding it sets a 0 by 0 viewport even though GL finds it complete.
TEST_F(FramebufferTest, RenderbuffersAloneLeaveAZeroSize) {
    Framebuffer fb("fb");
    fb.create(0);
    auto* rb = fb.newLocalRenderbuffer("color");
    rb->create(0);
    rb->storage(1, GL_RGBA8, 32, 32);
    ASSERT_TRUE(fb.attach(GL_COLOR_ATTACHMENT0, rb, 0));
    EXPECT_EQ(fb.getSize(), glm::ivec3(0, 0, 0));
    EXPECT_EQ(fb.checkStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    ASSERT_TRUE(fb.bind(GL_FRAMEBUFFER));
    EXPECT_EQ(viewport(), glm::ivec4(0, 0, 0, 0));
}

TEST_F(FramebufferTest, AllDrawBuffersPutColourAttachmentsAtTheirIndex) {
    Framebuffer fb("fb");
    fb.create(0);
    colorTexture(fb, "c0", GL_COLOR_ATTACHMENT0, 16, 16);
    colorTexture(fb, "c2", GL_COLOR_ATTACHMENT2, 16, 16);
    auto* depth = static_cast<Texture2D*>(fb.newLocalTexture("depth", GL_TEXTURE_2D));
    depth->create(0);
    depth->storage(1, GL_DEPTH24_STENCIL8, 16, 16);
    ASSERT_TRUE(fb.attach(GL_DEPTH_STENCIL_ATTACHMENT, depth, 0));
    // Each colour attachment goes to the draw buffer of the same index; gaps and the depth
    // attachment give GL_NONE, e.g. attachments 0 and 2 give {COLOR0, NONE, COLOR2, NONE, ...}.
    ASSERT_TRUE(fb.setAllDrawBuffers());

    GLint max = 0;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &max);
    ASSERT_GE(max, 3);
    // Every draw buffer up to the limit is checked, so stray entries past index 2 would also show.
    for (GLint i = 0; i < max; ++i) {
        const GLint buffer = drawBuffer(fb.getHandle(), i);
        const GLint expected = i == 0   ? GL_COLOR_ATTACHMENT0
                               : i == 2 ? GL_COLOR_ATTACHMENT2
                                        : GL_NONE;
        EXPECT_EQ(buffer, expected) << "draw buffer " << i;
    }
    EXPECT_EQ(fb.checkStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // An explicit list replaces them.
    ASSERT_TRUE(fb.setDrawBuffers({GL_NONE, GL_NONE, GL_COLOR_ATTACHMENT2}));
    EXPECT_EQ(drawBuffer(fb.getHandle(), 0), GL_NONE);
    EXPECT_EQ(drawBuffer(fb.getHandle(), 2), GL_COLOR_ATTACHMENT2);
    // The same attachment twice in one list is rejected.
    EXPECT_FALSE(fb.setDrawBuffers({GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT0}));
}

TEST_F(FramebufferTest, BlitStretchesTheSourceRectangle) {
    Framebuffer src("src"), dst("dst");
    src.create(0);
    dst.create(0);
    colorTexture(src, "color", GL_COLOR_ATTACHMENT0, 64, 64);
    colorTexture(dst, "color", GL_COLOR_ATTACHMENT0, 128, 128);
    src.setAllDrawBuffers();
    dst.setAllDrawBuffers();

    // Source: red in the lower-left 32 by 32, green elsewhere; destination blue.
    const float green[] = {0, 1, 0, 1}, red[] = {1, 0, 0, 1}, blue[] = {0, 0, 1, 1};
    glClearNamedFramebufferfv(src.getHandle(), GL_COLOR, 0, green);
    // The scissor limits the second clear to the lower-left 32 by 32, leaving the rest green.
    src.bind(GL_FRAMEBUFFER);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 32, 32);
    glClearNamedFramebufferfv(src.getHandle(), GL_COLOR, 0, red);
    glDisable(GL_SCISSOR_TEST);
    glClearNamedFramebufferfv(dst.getHandle(), GL_COLOR, 0, blue);

    ASSERT_TRUE(
        src.blit(dst.getHandle(), {0, 0, 32, 32}, {0, 0, 64, 64}, GL_COLOR_BUFFER_BIT, GL_LINEAR));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, dst.getHandle());
    for (glm::ivec2 p : {glm::ivec2(0, 0), glm::ivec2(40, 20), glm::ivec2(20, 50)}) {
        const auto px = testsupport::readPixel(p.x, p.y);
        EXPECT_EQ(px.r, 255) << p.x << "," << p.y;
        EXPECT_EQ(px.g, 0) << p.x << "," << p.y;
    }
    // Outside the destination rectangle the destination stays blue.
    EXPECT_EQ(testsupport::readPixel(64, 64).b, 255);
    EXPECT_EQ(testsupport::readPixel(64, 64).r, 0);
    EXPECT_EQ(testsupport::readPixel(100, 10).b, 255);

    // Depth from a framebuffer without depth is an error.
    EXPECT_FALSE(src.blit(dst.getHandle(), 0, 0, 8, 8, 0, 0, 8, 8, GL_DEPTH_BUFFER_BIT, GL_LINEAR));
}

TEST_F(FramebufferTest, DetachAndLayersOfACubeMap) {
    Framebuffer fb("fb");
    fb.create(0);
    // Made by hand to get a cube map; entering it into the local map hands ownership to the
    // framebuffer.
    auto* cube = new TextureCube(GL_TEXTURE_CUBE_MAP, "cube");
    fb.getLocalTextures()["cube"] = cube; // owned and deleted by the framebuffer
    ASSERT_TRUE(cube->create(0));
    ASSERT_TRUE(cube->storage(1, GL_RGBA8, 16, 16));
    // Layer 4 of a cube map is its fifth face, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, as the next check
    // shows.
    ASSERT_TRUE(fb.attachLayer(GL_COLOR_ATTACHMENT0, cube, 4, 0));
    // The six faces give the depth of 6.
    EXPECT_EQ(fb.getSize(), glm::ivec3(16, 16, 6));
    EXPECT_EQ(attachmentParameter(fb.getHandle(), GL_COLOR_ATTACHMENT0,
                                  GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE),
              GL_TEXTURE_CUBE_MAP_POSITIVE_Z);
    EXPECT_EQ(fb.checkStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    ASSERT_TRUE(fb.detach(GL_COLOR_ATTACHMENT0));
    EXPECT_TRUE(fb.getAttachments().empty());
    // Detaching keeps the recorded size, although no attachment is left.
    EXPECT_EQ(fb.getSize(), glm::ivec3(16, 16, 6));
    EXPECT_EQ(attachmentParameter(fb.getHandle(), GL_COLOR_ATTACHMENT0,
                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
              GL_NONE);
    EXPECT_EQ(fb.checkStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT));
}

TEST_F(FramebufferTest, DeletingAnAttachedLocalTextureDetachesIt) {
    Framebuffer fb("fb");
    fb.create(0);
    Texture2D* color = colorTexture(fb, "color", GL_COLOR_ATTACHMENT1, 16, 16);
    const GLuint texture = color->getHandle();
    // Deleting the local texture also removes it from the framebuffer, both from the attachment
    // records and on the GL side.
    fb.deleteLocalTexture("color");
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_TRUE(fb.getAttachments().empty());
    EXPECT_EQ(attachmentParameter(fb.getHandle(), GL_COLOR_ATTACHMENT1,
                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
              GL_NONE);
    // With attachment 1 gone, draw buffer 1 falls back to GL_NONE.
    ASSERT_TRUE(fb.setAllDrawBuffers());
    EXPECT_EQ(drawBuffer(fb.getHandle(), 1), GL_NONE);
}

TEST_F(FramebufferTest, DestructorDeletesLocalObjectsOnly) {
    Texture2D outside("outside");
    outside.create(0);
    outside.storage(1, GL_RGBA8, 8, 8);
    GLuint fbHandle = 0, local = 0, localRb = 0;
    {
        Framebuffer fb("fb");
        fb.create(0);
        local = colorTexture(fb, "color", GL_COLOR_ATTACHMENT0, 8, 8)->getHandle();
        auto* rb = fb.newLocalRenderbuffer("depth");
        rb->create(0);
        localRb = rb->getHandle();
        // The outside texture is attached but not local, so the framebuffer destructor leaves it
        // alive.
        fb.attach(GL_COLOR_ATTACHMENT1, &outside, 0);
        fbHandle = fb.getHandle();
    }
    EXPECT_FALSE(glIsFramebuffer(fbHandle));
    EXPECT_FALSE(glIsTexture(local));
    EXPECT_FALSE(glIsRenderbuffer(localRb));
    EXPECT_TRUE(glIsTexture(outside.getHandle()));
}

TEST_F(FramebufferTest, DestroyingTheCurrentFramebufferClearsIt) {
    auto current = std::make_unique<Framebuffer>("current");
    auto other = std::make_unique<Framebuffer>("other");
    for (Framebuffer* fb : {current.get(), other.get()}) {
        ASSERT_TRUE(fb->create(0));
        colorTexture(*fb, "color", GL_COLOR_ATTACHMENT0, 8, 8);
    }
    ASSERT_TRUE(other->bind(GL_FRAMEBUFFER));
    // The second bind makes current the framebuffer checked below.
    ASSERT_TRUE(current->bind(GL_FRAMEBUFFER));

    // Another framebuffer going leaves the current one alone.
    other.reset();
    EXPECT_EQ(currentFramebuffer, current.get());

    // Renderers must not read the size of, or bind again, a framebuffer that is gone.
    current.reset();
    EXPECT_EQ(currentFramebuffer, nullptr);
}

TEST_F(FramebufferTest, DefaultFramebufferUsesTheWindowLetterbox) {
    // The test window is no DemoWindow: give demoWindow a letterbox of its 64 by 64 framebuffer.
    demoWindow.aspect = 16.0 / 9.0;
    demoWindow.setScale(1.0f);
    demoWindow.updateViewport(64, 64);
    // 64 / (16/9) = 36 rows of picture, centred: (64 - 36) / 2 = 14 rows of bar below and above.
    ASSERT_EQ(demoWindow.getViewport(), glm::ivec4(0, 14, 64, 36));

    DefaultFramebuffer fb("fbDefault");
    ASSERT_TRUE(fb.create(0));
    EXPECT_EQ(fb.getHandle(), 0u);
    Framebuffer other("other");
    other.create(0);
    colorTexture(other, "color", GL_COLOR_ATTACHMENT0, 8, 8);
    other.bind(GL_FRAMEBUFFER);

    ASSERT_TRUE(fb.bind(GL_FRAMEBUFFER));
    EXPECT_EQ(currentFramebuffer, &fb);
    EXPECT_TRUE(fb.isBound());
    EXPECT_FALSE(other.isBound());
    EXPECT_EQ(viewport(), glm::ivec4(0, 14, 64, 36));
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    // The size is the letterbox extent with depth 0, and it follows the window scale: 0.5 gives 32
    // by 18.
    EXPECT_EQ(fb.getSize(), glm::ivec3(64, 36, 0));
    demoWindow.setScale(0.5f);
    EXPECT_EQ(fb.getSize(), glm::ivec3(32, 18, 0));
    demoWindow.setScale(1.0f);

    // Drawing through it lands inside the letterbox only.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    const glm::ivec4 v = demoWindow.getViewport();
    glScissor(v.x, v.y, v.z, v.w);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // Row 14 is the first row of the letterbox and row 13 the last of the bar below it.
    EXPECT_EQ(testsupport::readPixel(32, 14).r, 255);
    EXPECT_EQ(testsupport::readPixel(32, 13).r, 0);

    ASSERT_TRUE(other.bind(GL_FRAMEBUFFER));
    EXPECT_FALSE(fb.isBound());
    // Binding another framebuffer replaces the letterbox viewport with its own 8 by 8.
    EXPECT_EQ(viewport(), glm::ivec4(0, 0, 8, 8));

    EXPECT_FALSE(fb.bind(GL_TEXTURE_2D));
    // The failed bind leaves other current.
    EXPECT_EQ(currentFramebuffer, &other);
}
