// The bloom node on a small picture: a bright pixel spreads into its neighbours, the state
// the node changes comes back, and the output stays bound.
#include "nodes/nodeBloom.h"
#include "tests/nodes/NodeGlHelpers.h"
#include "tests/nodes/NodeGlTest.h"

#include <limits>
#include <vector>

using namespace nodetest;

namespace {

// Script settings for the node, read under the "bloom" key; only the pass count varies. The
// threshold is 1.0, so the 50.0 pixel below is far above it, while the 0.2 and 0.4 reds of the dim
// test stay under it.
nlohmann::json bloomScript(int passes) {
    return {{"nodes",
             {{"bloom",
               {{"downsampleRes", 32},
                {"inputUseMips", false},
                {"passes", passes},
                {"scaleHoriz", 1.0},
                {"scaleVert", 1.0},
                {"intensity", 1.0},
                {"threshold", 1.0},
                {"thresholdScale", 1.0},
                {"thresholdSoft", true},
                {"thresholdSoftness", 0.5},
                {"tint", {1.0, 1.0, 1.0}},
                {"downsampleFrag", shader("bloom/downsample.frag")},
                {"hpassFrag", shader("bloom/blur.frag")},
                {"gatherFrag", shader("bloom/gather.frag")}}}}}};
}

class BloomTest : public NodeGlTest {
protected:
    BloomTest() : NodeGlTest("bloomTest") {}
};

} // namespace

TEST_F(BloomTest, BrightPixelSpreadsAndStateIsRestored) {
    const glm::ivec2 size(32, 32);
    // A single pixel of 50.0 sits at the centre of a black picture, so any red found elsewhere in
    // the output can only come from the glow.
    Texture2D* input = floatTexture(group, "input", size, [](int x, int y) {
        return x == 16 && y == 16 ? glm::vec4(50.0f, 50.0f, 50.0f, 1.0f)
                                  : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    });
    Framebuffer* output = colorTarget(group, "output", size);

    // Each pass count gets a fresh script scope and a freshly initialised node with its own name,
    // and every one draws into the same output.
    for (int passes : {1, 3, 4}) {
        ScriptScope scope(bloomScript(passes));
        demoWindow.aspect = 1.0;
        nodeBloom bloom("spread" + std::to_string(passes));
        ASSERT_TRUE(bloom.init());
        nodeGroups.push_back(bloom.getName());
        bloom.setInput("in_tex", input);
        bloom.setOutput("out_fb", output);

        // After process the test expects blend, depth and stencil on and the viewport as before,
        // so the node must put back whatever it changes from this state.
        setOddState();
        GlState before = GlState::read();
        ASSERT_TRUE(bloom.process(0.0));
        GlState after = GlState::read();
        EXPECT_TRUE(after.blend && after.depth && after.stencil) << passes;
        EXPECT_EQ(after.viewport, before.viewport) << passes;
        // The draw framebuffer is the one thing not put back: the node leaves its output bound and
        // records it as the current framebuffer.
        EXPECT_EQ(after.drawFramebuffer, static_cast<GLint>(output->getHandle())) << passes;
        EXPECT_EQ(currentFramebuffer, output);
        clearOddState();
        // This runs after clearOddState, so a GL error raised by process or by the state handling
        // shows up here.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // The pixel itself stays bright, its neighbours glow, fading with distance; at this
        // size the smallest levels reach the far corner only faintly.
        EXPECT_EQ(red(output, 16, 16), 255) << passes;
        // The samples lie two and five pixels right of the bright one, plus the corner (0, 31),
        // which is about 22 pixels away (dx 16, dy 15).
        int near = red(output, 18, 16), farther = red(output, 21, 16), corner = red(output, 0, 31);
        EXPECT_GT(near, 5) << passes;
        EXPECT_GE(near, farther) << passes;
        EXPECT_GT(farther, corner) << passes;
        // A point three pixels below the bright one checks that the glow spreads vertically too,
        // not only along the row.
        EXPECT_GT(red(output, 16, 19), corner) << passes;
        EXPECT_LT(corner, 16) << passes;
    }
}

TEST_F(BloomTest, PassesOutsideOneToFourDrawAsTheNearestLimit) {
    ScriptScope scope(bloomScript(3));
    demoWindow.aspect = 1.0;
    nodeBloom bloom("clamped");
    ASSERT_TRUE(bloom.init());
    nodeGroups.push_back(bloom.getName());
    const glm::ivec2 size(32, 32);
    bloom.setInput("in_tex", floatTexture(group, "input", size, [](int x, int y) {
                       return x == 16 && y == 16 ? glm::vec4(50.0f, 50.0f, 50.0f, 1.0f)
                                                 : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
                   }));
    Framebuffer* output = colorTarget(group, "output", size);
    bloom.setOutput("out_fb", output);

    // The red channel of the whole output after one process with the given "passes".
    auto picture = [&](int passes) {
        // The same initialised node is reused for every call; only this variable changes between
        // process calls.
        bloom.setVariable("passes", passes);
        EXPECT_TRUE(bloom.process(0.0)) << passes;
        std::vector<int> reds;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                reds.push_back(red(output, x, y));
        return reds;
    };
    std::vector<std::vector<int>> inRange;
    // inRange[i] holds the picture drawn with i + 1 passes.
    for (int passes = 1; passes <= nodeBloom::maxPasses; ++passes)
        inRange.push_back(picture(passes));
    // Each pass count draws its own glow, so a clamp to another limit shows.
    for (std::size_t i = 1; i < inRange.size(); ++i)
        EXPECT_NE(inRange[i], inRange[i - 1]) << "passes " << i + 1 << " looks like " << i;

    struct Case {
        int passes, drawsAs;
    };
    // Counts outside the range, out to both int extremes, must match the picture of 1 or 4 passes.
    // drawsAs is used as an index into inRange, so the value 4 reads the entry drawn with
    // nodeBloom::maxPasses passes only when maxPasses is 4.
    const Case cases[] = {{0, 1}, {-3, 1},  {std::numeric_limits<int>::min(), 1},
                          {5, 4}, {100, 4}, {std::numeric_limits<int>::max(), 4}};
    for (const Case& c : cases)
        EXPECT_EQ(picture(c.passes), inRange[c.drawsAs - 1]) << "passes " << c.passes;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BloomTest, NothingBrightEnoughLeavesThePicture) {
    ScriptScope scope(bloomScript(2));
    demoWindow.aspect = 1.0;
    nodeBloom bloom("dim");
    ASSERT_TRUE(bloom.init());
    nodeGroups.push_back(bloom.getName());
    const glm::ivec2 size(16, 16);
    Texture2D* input = floatTexture(group, "input", size, [](int x, int) {
        return glm::vec4(x < 8 ? 0.2f : 0.4f, 0.0f, 0.0f, 1.0f);
    });
    Framebuffer* output = colorTarget(group, "output", size);
    bloom.setInput("in_tex", input);
    bloom.setOutput("out_fb", output);
    ASSERT_TRUE(bloom.process(0.0));
    // Both reds are under the threshold of 1.0, so the output should hold the input alone: 0.2 ×
    // 255 = 51 and 0.4 × 255 = 102, each within 1.
    EXPECT_NEAR(red(output, 2, 8), 51, 1);
    EXPECT_NEAR(red(output, 13, 8), 102, 1);
}

TEST_F(BloomTest, ProcessWithoutInputOrOutputChangesNothing) {
    ScriptScope scope(bloomScript(1));
    demoWindow.aspect = 1.0;
    nodeBloom bloom("unwired");
    ASSERT_TRUE(bloom.init());
    nodeGroups.push_back(bloom.getName());
    setOddState();
    GlState before = GlState::read();
    // With no output wired, process fails; it fails again with only the input wired, and neither
    // call may disturb the state set above, including the draw framebuffer.
    EXPECT_FALSE(bloom.process(0.0));
    bloom.setInput("in_tex",
                   floatTexture(group, "input", {4, 4}, [](int, int) { return glm::vec4(1.0f); }));
    EXPECT_FALSE(bloom.process(0.0));
    GlState after = GlState::read();
    EXPECT_TRUE(after.blend && after.depth && after.stencil);
    EXPECT_EQ(after.viewport, before.viewport);
    EXPECT_EQ(after.drawFramebuffer, before.drawFramebuffer);
}
