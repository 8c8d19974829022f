/*
 * Renders a one-colour 16 by 8 RGBA8 texture through the sample production's videoCopy fragment
 * shader in a post-effect stage, once for each case. Each case sets an effect type and a
 * brightness bias, then reads back three pixels of the stage's own 16 by 8 target. The stage's
 * framebuffer owns the target texture through its local-texture map, so the test only keeps a raw
 * pointer to it.
 */
#include "gl/PostfxStage.h"
#include "gl/Texture2D.h"
#include "tests/support/GlContext.h"

#include <string>

namespace {

// The sample production's video copy shader builds, and every effect leaves a plain picture of
// one colour as it is, apart from the brightness bias.
class VideoCopyShaderTest : public GlTest {};

TEST_F(VideoCopyShaderTest, EveryEffectKeepsASolidPicture) {
    PostfxStage stage("texcopy");
    stage.create();
    ASSERT_TRUE(stage.initGeometry());
    ASSERT_TRUE(stage.loadShaders(std::string(DEMO_SOURCE_DIR) + "/demo/shaders/videoCopy.frag"));

    Texture2D source("video");
    source.create(GL_TEXTURE_2D);
    source.storage(1, GL_RGBA8, 16, 8);
    const uint8_t colour[4] = {200, 100, 50, 255};
    // Fills level 0 with the colour directly, so the source needs no framebuffer or upload buffer.
    glClearTexImage(source.getHandle(), 0, GL_RGBA, GL_UNSIGNED_BYTE, colour);

    Framebuffer& fb = stage.getFramebuffer();
    fb.create(GL_FRAMEBUFFER);
    auto* target = static_cast<Texture2D*>(fb.newLocalTexture("color", GL_TEXTURE_2D));
    target->create(GL_TEXTURE_2D);
    target->storage(1, GL_RGBA8, 16, 8);
    fb.attach(GL_COLOR_ATTACHMENT0, target, 0);
    ASSERT_TRUE(stage.bind(GL_FRAMEBUFFER));

    struct Case {
        int type;
        float bias;
        int r, g, b;
    };
    // The bias is added in 0..1 units: 200/255 + 0.2 = 0.984, which reads back as 251, and
    // likewise 151 and 101; the tolerance of 1 absorbs rounding.
    const Case cases[] = {
        {0, 0.0f, 200, 100, 50}, {1, 0.0f, 200, 100, 50},  {2, 0.0f, 200, 100, 50},
        {3, 0.0f, 200, 100, 50}, {0, 0.2f, 251, 151, 101},
    };
    ShaderProgram& program = stage.getProgram();
    for (const Case& c : cases) {
        source.bind(0);
        program.setUniform("g_time", 1.5f);
        program.setUniform("g_type", c.type);
        program.setUniform("g_typeMix", 1.0f);
        program.setUniform("g_typeScale", 2.0f);
        program.setUniform("g_typeBias", c.bias);
        program.setUniform("t_texture0", 0);
        program.setUniform("g_resolution", glm::ivec3(16, 8, 1));
        ASSERT_TRUE(stage.draw(true));
        // Three pixels are checked: two corners and the centre, so an effect that shifts or scales
        // coordinates would show at the edges.
        for (const glm::ivec2 at : {glm::ivec2(0, 0), glm::ivec2(8, 4), glm::ivec2(15, 7)}) {
            const auto p = testsupport::readPixel(at.x, at.y);
            EXPECT_NEAR(p.r, c.r, 1) << "type " << c.type << " at " << at.x << "," << at.y;
            EXPECT_NEAR(p.g, c.g, 1) << "type " << c.type;
            EXPECT_NEAR(p.b, c.b, 1) << "type " << c.type;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Unbinding and clearing the global current framebuffer keeps later tests from starting with a
    // binding to this test's stage.
    currentFramebuffer = nullptr; // the stage goes with this test
}

} // namespace
