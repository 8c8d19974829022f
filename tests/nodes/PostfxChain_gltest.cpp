// The post-processing chain built from a script without closing-stage shaders: a picture
// drawn into "fbPing" reaches the output unchanged, and the shared objects are in place.
#include "gl/PostfxStage.h"
#include "gl/Sampler.h"
#include "gl/TextureCube.h"
#include "nodes/PostfxChain.h"
#include "nodes/nodeBloom.h"
#include "nodes/nodeDepthOfField.h"
#include "tests/gl/ImguiTest.h"
#include "tests/nodes/NodeGlHelpers.h"

#include <gtest/gtest.h>

using namespace nodetest;

namespace {

// Joins the DEMO_SOURCE_DIR build define with the demo's texture folder, so the files are found
// whatever the working directory is.
std::string texture(const char* file) {
    return std::string(DEMO_SOURCE_DIR) + "/demo/textures/" + file;
}

// Shared textures plus full bloom, dof and eqr2cube sections; bloom's downsampleRes of 16 keeps
// its pass textures tiny next to the 24 by 16 viewport.
nlohmann::json chainScript() {
    return {{"commonResources",
             {{"textures",
               {{"dither", texture("dither.png")},
                {"blueNoise", texture("blueNoise.png")},
                {"bloomMask", texture("bloomMask.png")}}}}},
            {"nodes",
             {{"bloom",
               {{"downsampleRes", 16},
                {"inputUseMips", false},
                {"passes", 2},
                {"scaleHoriz", 1.0},
                {"scaleVert", 1.0},
                {"intensity", 0.3},
                {"threshold", 0.7},
                {"thresholdScale", 1.0},
                {"thresholdSoft", true},
                {"thresholdSoftness", 0.05},
                {"tint", {1.0, 1.0, 1.0}},
                {"downsampleFrag", shader("bloom/downsample.frag")},
                {"hpassFrag", shader("bloom/blur.frag")},
                {"gatherFrag", shader("bloom/gather.frag")}}},
              {"dof",
               {{"downsampleFactor", 2},
                {"passes", 1},
                {"uniformCoc", true},
                {"maxRadius", 0.05},
                {"maxSamples", 32},
                {"cocFrag", shader("dof/coc.frag")},
                {"dofFrag", shader("dof/dof.frag")},
                {"propagateFrag", shader("dof/propagate.frag")},
                {"gatherFrag", shader("dof/gather.frag")}}},
              {"eqr2cube",
               {{"cubeVert", shader("cube/cube.vert")}, {"cubeFrag", shader("cube/cube.frag")}}}}}};
}

// The chain draws its control panel into a debug-interface frame.
using PostfxChainTest = imguitest::ImguiTest;

} // namespace

TEST_F(PostfxChainTest, ChainWithDefaultShadersPassesThePictureThrough) {
    // No "REDA_shader", "tonemapper" or "postfx" sections: every stage copies its input.
    ScriptScope scope(chainScript());
    // The aspect matches the viewport (24 / 16 = 1.5); the checks below expect fbPing and the dof
    // node's resolution to follow this size.
    demoWindow.aspect = 1.5;
    demoWindow.viewportSize = {24, 16};
    ResourceManagerGroup group("chainTest");

    PostfxChain chain;
    // ASSERT ends the test here, so the members below are never dereferenced after a failed init.
    ASSERT_TRUE(chain.init());
    EXPECT_EQ(glm::ivec2(chain.fbPing->getSize()), glm::ivec2(24, 16));
    EXPECT_EQ(chain.ditherTexture->getSize().x, 8);
    EXPECT_EQ(chain.blueNoiseTexture->getSize().x, 128);
    EXPECT_EQ(chain.envCubeTexture->getSize().x, 512);
    ASSERT_NE(chain.bloomNode, nullptr);
    // The bloom node's in_bloomTex input must be the shared mask texture; value_or(nullptr) makes
    // an unset input fail the comparison instead of throwing.
    EXPECT_EQ(chain.bloomNode->getInput<Texture*>("in_bloomTex").value_or(nullptr),
              chain.bloomMaskTexture);
    EXPECT_EQ(chain.dofNode->getVariable<glm::vec2>("resolution"), glm::vec2(24, 16));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Bound before beginFrame, which takes the current framebuffer as the chain's output and binds
    // fbPing for the part to draw into, as the two checks after it show.
    Framebuffer* output = colorTarget(group, "output", {24, 16});
    output->bind(GL_FRAMEBUFFER);
    // A query that reports no key held keeps the glitch keys from overriding the type the track
    // gives.
    chain.setKeyQuery([](int) { return false; });
    // Without a sync client every track reads 0; the panel's "dofPasses" is no track.
    chain.dofPasses = 2;
    // beginFrame builds the chain's panel, so an ImGui frame has to be open; ImGui::Render closes
    // it after render.
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    chain.beginFrame(0.5);
    EXPECT_EQ(chain.output, output);
    EXPECT_EQ(currentFramebuffer, chain.fbPing);
    // The part's tail runs the nodes next: they hold this frame's values already.
    EXPECT_EQ(chain.dofNode->getVariable<int>("passes"), 2);
    // maxRadius and intensity are track-driven, so they hold 0.0 here rather than the script's
    // 0.05 and 0.3.
    EXPECT_EQ(chain.dofNode->getVariable<double>("maxRadius"), 0.0);
    EXPECT_EQ(chain.bloomNode->getVariable<double>("intensity"), 0.0);

    // A part's picture: four coloured quadrants.
    glEnable(GL_SCISSOR_TEST);
    // Quadrant q is cleared at x = (q % 2) * 12, y = (q / 2) * 8 with GL's origin at the bottom
    // left: q = 0 red bottom left, 1 green bottom right, 2 blue top left, 3 white top right.
    const float quads[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    for (int q = 0; q < 4; ++q) {
        glScissor((q % 2) * 12, (q / 2) * 8, 12, 8);
        glClearColor(quads[q][0], quads[q][1], quads[q][2], quads[q][3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    // Restores the clear colour so the last quadrant's white does not carry into later clears.
    glClearColor(0, 0, 0, 0);

    // render runs every stage and leaves the output framebuffer bound, which the next check relies
    // on.
    chain.render(0.5);
    ImGui::Render();
    EXPECT_EQ(currentFramebuffer, output);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, output->getHandle());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            // Inverts the scissor layout: pixel (13, 9) gives (9 / 8) * 2 + 13 / 12 = 3, the white
            // quadrant.
            const float* expected = quads[(y / 8) * 2 + x / 12];
            testsupport::Rgba p = testsupport::readPixel(x, y);
            // Channels are bytes, so a pass-through must give exactly 0 or 255; ASSERT stops at
            // the first wrong pixel instead of reporting all 384.
            ASSERT_EQ(p.r, expected[0] * 255) << x << "," << y;
            ASSERT_EQ(p.g, expected[1] * 255) << x << "," << y;
            ASSERT_EQ(p.b, expected[2] * 255) << x << "," << y;
        }

    // A frame in which no part draws is black, not the last frame's picture again.
    output->bind(GL_FRAMEBUFFER);
    // Nothing is drawn between beginFrame and render, so the output shows only what the chain
    // itself leaves in fbPing.
    plainFrame([&] {
        chain.beginFrame(0.5);
        chain.render(0.5);
    });
    glBindFramebuffer(GL_READ_FRAMEBUFFER, output->getHandle());
    for (int q = 0; q < 4; ++q) {
        // Samples each quadrant's centre, for example q = 3 at (18, 12).
        testsupport::Rgba p = testsupport::readPixel((q % 2) * 12 + 6, (q / 2) * 8 + 4);
        EXPECT_EQ(p.r + p.g + p.b, 0) << "quadrant " << q;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The groups the chain created are deleted by name from rootGroup so later tests start without
    // them.
    rootGroup.deleteGroup("sharedResources");
    for (const char* node : {"bloom->bloom", "bloom->dof", "eqr2cube->eqr2cube_global"})
        rootGroup.deleteGroup(node);
}

// Each shader goes into a fresh stage after create and initGeometry; the test passes when
// loadShaders throws for none of the four files.
TEST_F(GlTest, SampleProductionStageShadersBuild) {
    ResourceManagerGroup group("stageShaders");
    for (const char* file : {"postfx/reda.frag", "postfx/tonemapper.frag", "postfx/huitch.frag",
                             "postfx/overlay.frag"}) {
        PostfxStage* stage = group.newPostfxStage(file);
        stage->create();
        stage->initGeometry();
        EXPECT_NO_THROW(stage->loadShaders(shader(file))) << file;
    }
}
