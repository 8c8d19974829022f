// The cube-map node renders a panorama into six faces that each look the right way, and
// puts back the state it changed.
#include "gl/TextureCube.h"
#include "nodes/nodeEquirectToCubemap.h"
#include "tests/nodes/NodeGlHelpers.h"
#include "tests/nodes/NodeGlTest.h"

#include <gtest/gtest.h>

#include <array>

using namespace nodetest;

namespace {

nlohmann::json cubeScript() {
    return {{"nodes",
             {{"eqr2cube",
               {{"cubeVert", shader("cube/cube.vert")}, {"cubeFrag", shader("cube/cube.frag")}}}}}};
}

glm::ivec4 facePixel(TextureCube* cube, int face, int x, int y) {
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureSubImage(cube->getHandle(), 0, x, y, face, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                         sizeof(p), p);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return {p[0], p[1], p[2], p[3]};
}

class CubeTest : public NodeGlTest {
protected:
    CubeTest() : NodeGlTest("cubeTest") {}
};

} // namespace

TEST_F(CubeTest, SixFacesOfThePanoramaAndStateRestored) {
    ScriptScope scope(cubeScript());
    nodeEquirectToCubemap node("faces");
    ASSERT_TRUE(node.init());
    nodeGroups.push_back(node.getName());

    // The panorama encodes its own coordinates: red grows with longitude, green with latitude.
    const glm::ivec2 size(64, 32);
    Texture2D* panorama = floatTexture(group, "panorama", size, [&](int x, int y) {
        return glm::vec4((x + 0.5f) / size.x, (y + 0.5f) / size.y, 0.5f, 1.0f);
    });
    TextureCube* cube = group.newTextureCube("cube", GL_TEXTURE_CUBE_MAP);
    cube->create(GL_TEXTURE_CUBE_MAP);
    cube->storage(1, GL_RGBA8, glm::ivec2(16, 16));
    node.setInput("in_tex", panorama);
    node.setOutput("out_tex", cube);

    Framebuffer* previous = colorTarget(group, "previous", {8, 8});
    previous->bind(GL_FRAMEBUFFER);
    glViewport(1, 1, 5, 5);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBindSampler(0, 0);
    ASSERT_TRUE(node.render());
    GlState after = GlState::read();
    EXPECT_TRUE(after.blend);
    EXPECT_FALSE(after.depth);
    EXPECT_FALSE(after.stencil);
    EXPECT_EQ(after.viewport, glm::ivec4(1, 1, 5, 5));
    EXPECT_EQ(after.drawFramebuffer, static_cast<GLint>(previous->getHandle()));
    EXPECT_EQ(currentFramebuffer, previous);
    GLint sampler = -1;
    glGetIntegeri_v(GL_SAMPLER_BINDING, 0, &sampler);
    EXPECT_EQ(sampler, 0);
    glDisable(GL_BLEND);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Face centres look along the axes: longitude 0.5 at +X, 0.75 at +Z, 0.25 at -Z and the
    // seam at -X; latitude 1 straight up, 0 straight down, 0.5 around the horizon.
    std::array<glm::ivec4, 6> centres;
    for (int face = 0; face < 6; ++face) {
        centres[face] = facePixel(cube, face, 8, 8);
        EXPECT_EQ(centres[face].a, 255) << face;
    }
    auto near = [](int value, float expected) { return std::abs(value - expected * 255) < 24; };
    EXPECT_TRUE(near(centres[0].r, 0.5f) && near(centres[0].g, 0.5f)) << "+X";
    EXPECT_TRUE(near(centres[4].r, 0.75f) && near(centres[4].g, 0.5f)) << "+Z";
    EXPECT_TRUE(near(centres[5].r, 0.25f) && near(centres[5].g, 0.5f)) << "-Z";
    EXPECT_TRUE(centres[1].r > 200 || centres[1].r < 55) << "-X at the seam";
    EXPECT_GT(centres[2].g, 230) << "+Y";
    EXPECT_LT(centres[3].g, 25) << "-Y";
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_NE(centres[a], centres[b]) << a << " " << b;

    // Up on the +X face (towards +Y) is the top row of the face, as GL's cube-map faces have
    // it upside down: the row with the larger latitude is at small t.
    EXPECT_GT(facePixel(cube, 0, 8, 1).g, facePixel(cube, 0, 8, 14).g);
}

TEST_F(CubeTest, RenderNeedsBothTexturesAndProcessDoesNothing) {
    ScriptScope scope(cubeScript());
    nodeEquirectToCubemap node("unwired");
    ASSERT_TRUE(node.init());
    nodeGroups.push_back(node.getName());
    Framebuffer* previous = colorTarget(group, "previous", {8, 8});
    previous->bind(GL_FRAMEBUFFER);
    EXPECT_FALSE(node.render());
    EXPECT_FALSE(node.process(0.0));
    node.setInput("in_tex",
                  floatTexture(group, "p", {4, 2}, [](int, int) { return glm::vec4(1); }));
    EXPECT_FALSE(node.render());
    GlState after = GlState::read();
    EXPECT_EQ(after.drawFramebuffer, static_cast<GLint>(previous->getHandle()));
    EXPECT_FALSE(after.depth);
}
