/*
 * Tests for the debug-interface entries of the GL wrappers, each drawn inside a one-frame ImGui
 * test and checked against the text the frame returns. Objects are created first, and display
 * settings such as viewerOpen and fit are set before the frame so that show acts on them in that
 * same frame. Texture viewers are separate windows, found afterwards by their "texture: " title.
 * Renderbuffers must never open one, and two textures with equal names must each open their own.
 */
#include "gl/BufferObject.h"
#include "gl/Framebuffer.h"
#include "gl/Renderbuffer.h"
#include "gl/Sampler.h"
#include "gl/Texture2D.h"
#include "gl/TextureCube.h"
#include "gl/VertexArray.h"
#include "tests/gl/ImguiTest.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <string>

using ViewsTest = imguitest::ImguiTest;
using imguitest::contains;

namespace {

// The tests expect null here when no window with this title was drawn, as for the renderbuffer.
ImGuiWindow* viewerOf(BaseTexture& t) {
    return imguitest::windowTitled(std::string("texture: ") + t.getName());
}

} // namespace

TEST_F(ViewsTest, BuffersVertexArraysAndSamplers) {
    BufferObject ssbo(GL_SHADER_STORAGE_BUFFER, "particles");
    BufferObject pack(GL_PIXEL_PACK_BUFFER, "readback");
    VertexArray vao("quadVao");
    Sampler sampler("linear");
    // The && chain stops at the first failed create, and ASSERT ends the test, so no show call
    // ever runs on an object that was not created.
    ASSERT_TRUE(ssbo.create(0) && pack.create(0) && vao.create() && sampler.create(0));

    const std::string text = frame([&] {
        EXPECT_TRUE(ssbo.show());
        EXPECT_TRUE(pack.show());
        EXPECT_TRUE(vao.show());
        EXPECT_TRUE(sampler.show());
    });
    EXPECT_TRUE(contains(text, "particles"));
    EXPECT_TRUE(contains(text, "type: shader storage"));
    EXPECT_TRUE(contains(text, "type: pixel pack"));
    // The vertex array entry prints its GL handle, so the expected text can only be built after
    // create has given it one.
    EXPECT_TRUE(contains(text, "handle: " + std::to_string(vao.getHandle())));
    // The buffer's name "particles" must appear, but the sampler's name "linear" must not.
    EXPECT_FALSE(contains(text, "linear"));
}

TEST_F(ViewsTest, TextureEntriesAndLayerSlider) {
    Texture2D flat("flat");
    TextureCube cube(GL_TEXTURE_CUBE_MAP, "sky");
    Texture2D depth("depth");
    ASSERT_TRUE(flat.create(0) && cube.create(0) && depth.create(0));
    ASSERT_TRUE(flat.storage(GL_RGBA16F, 64, 32));
    ASSERT_TRUE(cube.storage(GL_RGBA8, 16, 16));
    ASSERT_TRUE(depth.storage(GL_DEPTH24_STENCIL8, 8, 8));
    // Only flat and cube get an open viewer; depth is drawn only for its format line.
    flat.getDisplaySettings().viewerOpen = true;
    cube.getDisplaySettings().viewerOpen = true;

    const std::string flatText = frame([&] { EXPECT_TRUE(flat.show()); });
    EXPECT_TRUE(contains(flatText, "type: GL_TEXTURE_2D"));
    EXPECT_TRUE(contains(flatText, "resolution: 64x32"));
    EXPECT_TRUE(contains(flatText, "format: GL_RGBA16F"));
    EXPECT_TRUE(contains(flatText, "[ show ]"));
    // A 2D texture has no layer slider; the cube map has one.
    EXPECT_FALSE(contains(flatText, "layer"));
    EXPECT_NE(viewerOf(flat), nullptr);

    // The return value of the cube's show is not checked here, unlike flat's.
    const std::string cubeText = frame([&] { cube.show(); });
    EXPECT_TRUE(contains(cubeText, "type: GL_TEXTURE_CUBE_MAP"));
    EXPECT_TRUE(contains(cubeText, "layer"));

    // No name for a depth format: a placeholder, never a null text.
    const std::string depthText = frame([&] { depth.show(); });
    EXPECT_TRUE(contains(depthText, "format: (unnamed 0x88F0)"));
}

TEST_F(ViewsTest, ViewerFitsTheImageAndSurvivesEmptyTextures) {
    Texture2D wide("wide");
    Texture2D empty("empty");
    ASSERT_TRUE(wide.create(0) && empty.create(0));
    ASSERT_TRUE(wide.storage(1, GL_RGBA8, 1920, 1080));
    for (Texture2D* t : {&wide, &empty}) {
        t->getDisplaySettings().viewerOpen = true;
        t->getDisplaySettings().fit = true;
    }
    frame([&] {
        wide.show();
        empty.show();
    });
    // The viewer opens at 0.7 of the 1000x800 window: wider than high, so the width fits.
    ImGuiWindow* viewer = viewerOf(wide);
    ASSERT_NE(viewer, nullptr);
    // 0.7 times the 1000-pixel width gives 700.
    EXPECT_FLOAT_EQ(viewer->Size.x, 700.0f);
    const float scale = wide.getDisplaySettings().scale;
    // With fit on, the 1920-wide image is scaled to the viewer's inner width. That is below
    // 700/1920 ≈ 0.365 because of the window's padding and above 600/1920 = 0.3125.
    EXPECT_GT(scale, 600.0f / 1920.0f);
    EXPECT_LT(scale, 700.0f / 1920.0f);
    // A texture with no storage keeps the scale of 1.0, even with fit and the viewer on.
    EXPECT_FLOAT_EQ(empty.getDisplaySettings().scale, 1.0f);
}

TEST_F(ViewsTest, RenderbufferNeverReachesTheViewer) {
    Renderbuffer rb("depthStencil");
    ASSERT_TRUE(rb.create(0));
    ASSERT_TRUE(rb.storage(1, GL_DEPTH24_STENCIL8, 32, 32));
    // viewerOpen is set on purpose, to show that the flag alone does not make a renderbuffer open
    // a viewer or a "[ show ]" button.
    rb.getDisplaySettings().viewerOpen = true;
    const std::string text = frame([&] { EXPECT_TRUE(rb.show()); });
    EXPECT_TRUE(contains(text, "resolution: 32x32"));
    EXPECT_TRUE(contains(text, "type: GL_RENDERBUFFER"));
    EXPECT_FALSE(contains(text, "[ show ]"));
    EXPECT_EQ(viewerOf(rb), nullptr);
}

TEST_F(ViewsTest, SameNamedTexturesOpenSeparateViewers) {
    Texture2D a("color"), b("color");
    ASSERT_TRUE(a.create(0) && b.create(0));
    ASSERT_TRUE(a.storage(1, GL_RGBA8, 4, 4) && b.storage(1, GL_RGBA8, 4, 4));
    a.getDisplaySettings().viewerOpen = true;
    b.getDisplaySettings().viewerOpen = true;
    // plainFrame leaves the window to the test, so it opens "view" itself and gives each texture a
    // different ID scope.
    plainFrame([&] {
        ImGui::Begin("view");
        for (Texture2D* t : {&a, &b}) {
            ImGui::PushID(t == &a ? "groupA" : "groupB");
            // This opens the tree node that show draws next, so the entry's body and its viewer
            // get drawn.
            ImGui::SetNextItemOpen(true);
            t->show();
            ImGui::PopID();
        }
        ImGui::End();
    });
    // Both textures are named "color", yet two windows with that title must exist.
    EXPECT_EQ(imguitest::windowsTitled("texture: color").size(), 2u);
}

TEST_F(ViewsTest, FramebufferListsLocalTexturesAndAttachments) {
    Framebuffer fb("fbScene");
    ASSERT_TRUE(fb.create(0));
    // newLocalTexture returns the base Texture type, so it is cast to Texture2D to reach the
    // storage overload that takes a level count.
    auto* color = static_cast<Texture2D*>(fb.newLocalTexture("color", GL_TEXTURE_2D));
    Renderbuffer* depth = fb.newLocalRenderbuffer("depth");
    ASSERT_TRUE(color->create(0) && color->storage(1, GL_RGBA8, 16, 16));
    ASSERT_TRUE(depth->create(0) && depth->storage(1, GL_DEPTH24_STENCIL8, 16, 16));
    ASSERT_TRUE(fb.attach(GL_COLOR_ATTACHMENT0, color, 0));
    ASSERT_TRUE(fb.attach(GL_DEPTH_STENCIL_ATTACHMENT, depth, 0));
    const std::string text = frame([&] { EXPECT_TRUE(fb.show()); });
    EXPECT_TRUE(contains(text, "handle: " + std::to_string(fb.getHandle())));
    EXPECT_TRUE(contains(text, "local textures"));
    EXPECT_TRUE(contains(text, "resolution: 16x16"));
    // Each attachment line is the attachment enum as a decimal number, then " : ", then the
    // attached object's name.
    EXPECT_TRUE(contains(text, std::to_string(GL_COLOR_ATTACHMENT0) + " : color"));
    EXPECT_TRUE(contains(text, std::to_string(GL_DEPTH_STENCIL_ATTACHMENT) + " : depth"));
}
