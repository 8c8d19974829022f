// The depth-of-field node on a hard edge: far from the focus the edge softens, in focus it
// stays sharp, for every pass layout; the state it changes comes back.
#include "nodes/nodeDepthOfField.h"
#include "tests/nodes/NodeGlHelpers.h"
#include "tests/nodes/NodeGlTest.h"

#include <gtest/gtest.h>

using namespace nodetest;

namespace {

// Script settings under the "dof" key. The downsample factor and pass count come from the case,
// while uniformCoc, the 0.15 maximum radius and the 48 samples stay fixed.
nlohmann::json dofScript(int factor, int passes) {
    return {{"nodes",
             {{"dof",
               {{"downsampleFactor", factor},
                {"passes", passes},
                {"uniformCoc", true},
                {"maxRadius", 0.15},
                {"maxSamples", 48},
                {"cocFrag", shader("dof/coc.frag")},
                {"dofFrag", shader("dof/dof.frag")},
                {"propagateFrag", shader("dof/propagate.frag")},
                {"gatherFrag", shader("dof/gather.frag")}}}}}};
}

// Depth of a point at distance z for planes (0.1, 100) with zero-to-one depth.
float depthAt(float z) {
    // Maps eye distance to depth. z = 0.1 gives 0 and z = 100 gives 1; z = 2 gives 100 × 1.9 / (2
    // × 99.9) ≈ 0.951, and z = 50 gives 4990 / 4995 ≈ 0.999.
    const float n = 0.1f, f = 100.0f;
    return f * (z - n) / (z * (f - n));
}

Texture2D* depthTexture(ResourceManagerGroup& group, const char* name, glm::ivec2 size,
                        float depth) {
    // Every texel gets the same depth, so the whole picture is equally far from the focus.
    std::vector<float> values(size.x * size.y, depth);
    Texture2D* texture = group.newTexture2D(name, GL_TEXTURE_2D);
    texture->create(GL_TEXTURE_2D);
    texture->storage(1, GL_DEPTH_COMPONENT32F, size);
    texture->subImage(0, {0, 0}, size, GL_DEPTH_COMPONENT, GL_FLOAT, values.data());
    return texture;
}

class DofTest : public NodeGlTest {
protected:
    DofTest() : NodeGlTest("dofTest") {}
};

} // namespace

TEST_F(DofTest, EdgeSoftensOutOfFocusAndStaysSharpInFocus) {
    const glm::ivec2 size(32, 32);
    // Black left half, white right half: the edge lies between x = 15 and x = 16.
    Texture2D* color = floatTexture(group, "color", size, [](int x, int) {
        return x < 16 ? glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) : glm::vec4(1.0f);
    });
    // The far depth lies well behind the focus point of 2.0 set below, and the focused depth sits
    // exactly on it.
    Texture2D* far = depthTexture(group, "far", size, depthAt(50.0f));
    Texture2D* focused = depthTexture(group, "focused", size, depthAt(2.0f));
    Framebuffer* output = colorTarget(group, "output", size);

    struct Case {
        int factor, passes;
    } cases[] = {{1, 1}, {1, 2}, {2, 1}, {2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("factor " + std::to_string(c.factor) + " passes " + std::to_string(c.passes));
        ScriptScope scope(dofScript(c.factor, c.passes));
        nodeDepthOfField dof("edge" + std::to_string(c.factor) + std::to_string(c.passes));
        // The resolution has to be set before init; MissingWiringOrResolution shows init failing
        // without it.
        dof.setVariable("resolution", glm::vec2(size));
        ASSERT_TRUE(dof.init());
        nodeGroups.push_back(dof.getName());
        dof.setVariable("focusPoint", 2.0f);
        dof.setVariable("focusScale", 4.0f);
        dof.setInput("in_texColor", color);
        dof.setOutput("out_fb", output);

        dof.setInput("in_texDepth", far);
        setOddState();
        GlState before = GlState::read();
        ASSERT_TRUE(dof.process(0.0));
        GlState after = GlState::read();
        EXPECT_TRUE(after.blend && after.depth && after.stencil);
        EXPECT_EQ(after.viewport, before.viewport);
        EXPECT_EQ(after.drawFramebuffer, static_cast<GLint>(output->getHandle()));
        GLint sampler = -1;
        // The node must leave sampler unit 1 unbound after process.
        glGetIntegeri_v(GL_SAMPLER_BINDING, 1, &sampler);
        EXPECT_EQ(sampler, 0);
        clearOddState();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // Both sides of the edge take on grey; far from it the picture is unchanged.
        int dark = red(output, 14, 16), bright = red(output, 17, 16);
        // Out of focus, the black side rises above 20 and the white side drops below 235. Columns
        // 1 and 30, far from the edge, stay within 2 of black and white.
        EXPECT_GT(dark, 20);
        EXPECT_LT(bright, 235);
        EXPECT_LT(dark, bright);
        EXPECT_LE(red(output, 1, 16), 2);
        EXPECT_GE(red(output, 30, 16), 253);

        // Only the depth input changes on the same node; in focus, the edge stays within 8 of pure
        // black and pure white.
        dof.setInput("in_texDepth", focused);
        ASSERT_TRUE(dof.process(0.0));
        EXPECT_LE(red(output, 14, 16), 8);
        EXPECT_GE(red(output, 17, 16), 247);
    }
}

TEST_F(DofTest, MissingWiringOrResolution) {
    ScriptScope scope(dofScript(1, 1));
    nodeDepthOfField unresolved("unresolved");
    testing::internal::CaptureStderr();
    // Without a resolution, init fails and reports it on stderr; a node whose init failed must
    // also refuse to process.
    EXPECT_FALSE(unresolved.init());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bloom->unresolved::init() error: no resolution passed!\n");
    nodeGroups.push_back(unresolved.getName());
    EXPECT_FALSE(unresolved.process(0.0));

    nodeDepthOfField dof("unwired");
    dof.setVariable("resolution", glm::vec2(8.0f, 8.0f));
    ASSERT_TRUE(dof.init());
    nodeGroups.push_back(dof.getName());
    dof.setInput("in_texColor",
                 floatTexture(group, "c", {8, 8}, [](int, int) { return glm::vec4(1.0f); }));
    setOddState();
    GlState before = GlState::read();
    // Colour is wired but depth and output are not, so process fails and must leave the viewport,
    // framebuffer and enables as setOddState left them.
    EXPECT_FALSE(dof.process(0.0));
    GlState after = GlState::read();
    EXPECT_EQ(after.viewport, before.viewport);
    EXPECT_EQ(after.drawFramebuffer, before.drawFramebuffer);
    EXPECT_TRUE(after.blend && after.depth && after.stencil);
}
