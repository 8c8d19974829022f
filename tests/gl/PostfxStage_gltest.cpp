/*
 * Renders through a PostfxStage into an 8x8 offscreen target and reads pixels back to check the
 * triangle that covers the viewport and its texture coordinates. It also checks building the
 * fragment shader from text or a file, how draw treats the depth test, and the ShaderException
 * each kind of build failure throws. SetUp builds and binds the framebuffer by hand and clears
 * colour to zero and depth to 1.0, so each test starts from transparent black at the far plane.
 * TearDown turns the depth test off and unbinds the target so neither carries into the next test.
 */
#include "gl/PostfxStage.h"

#include "gl/Renderbuffer.h"
#include "gl/ShaderException.h"
#include "gl/Texture2D.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"

#include <string>

namespace {

constexpr int targetSize = 8;

// Prefix for every test shader: texCoord is the input the stage's vertex stage supplies and
// fragColor the only output, so tests add just main().
const char* fragmentHeader = "#version 450 core\nin vec2 texCoord;\nout vec4 fragColor;\n";

// The chain's fallback pass: copies "t_texture0" unchanged (starts with a line end on purpose).
const char* copySource = "\n#version 450 core\n\n// inputs \nin vec2 texCoord;\n\n// outputs\nout "
                         "vec4 fragColor;\n\n// uniforms\nuniform sampler2D   t_texture0;\n\nvoid "
                         "main(void) {\n    fragColor = texture(t_texture0, texCoord);\n}";

// A stage that renders into its own 8x8 colour target with a depth buffer, as the
// dynamic-resolution target does.
class PostfxStageTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        stage.create();
        ASSERT_TRUE(stage.initGeometry());
        Framebuffer& fb = stage.getFramebuffer();
        fb.create(GL_FRAMEBUFFER);
        auto* color = static_cast<Texture2D*>(fb.newLocalTexture("color", GL_TEXTURE_2D));
        color->create(GL_TEXTURE_2D);
        color->storage(1, GL_RGBA8, targetSize, targetSize);
        auto* depth = static_cast<Renderbuffer*>(fb.newLocalRenderbuffer("depthStencil"));
        depth->create(0);
        depth->storage(1, GL_DEPTH24_STENCIL8, targetSize, targetSize);
        fb.attach(GL_COLOR_ATTACHMENT0, color, 0);
        fb.attach(GL_DEPTH_STENCIL_ATTACHMENT, depth, 0);
        // The first test expects the viewport to be 8x8 after this bind, so the clear and every
        // later draw cover exactly the target.
        ASSERT_TRUE(stage.bind(GL_FRAMEBUFFER));
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void TearDown() override {
        glDisable(GL_DEPTH_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GlTest::TearDown();
    }

    // Each channel may be off by one from the expected 0-255 value, allowing for rounding when a
    // float colour is stored as RGBA8.
    void expectPixel(int x, int y, int r, int g, int b, int a) {
        auto p = testsupport::readPixel(x, y);
        EXPECT_NEAR(p.r, r, 1) << x << "," << y;
        EXPECT_NEAR(p.g, g, 1) << x << "," << y;
        EXPECT_NEAR(p.b, b, 1) << x << "," << y;
        EXPECT_NEAR(p.a, a, 1) << x << "," << y;
    }

    PostfxStage stage{"stage"};
};

} // namespace

TEST_F(PostfxStageTest, CoversTheViewportWithTexCoordsFromTheLowerLeft) {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], targetSize);
    EXPECT_EQ(viewport[3], targetSize);

    ASSERT_TRUE(stage.compileShaders(std::string(fragmentHeader) +
                                     "void main() {fragColor = vec4(texCoord, 0.25, 1.0);}"));
    EXPECT_TRUE(stage.draw(true));
    // Pixel centres sit at (i + 0.5) / 8: 0.0625 -> 16, 0.9375 -> 239.
    expectPixel(0, 0, 16, 16, 64, 255);
    expectPixel(7, 0, 239, 16, 64, 255);
    expectPixel(0, 7, 16, 239, 64, 255);
    expectPixel(7, 7, 239, 239, 64, 255);
}

TEST_F(PostfxStageTest, LoadsTheFragmentShaderFromAFile) {
    testsupport::TempDir dir;
    std::string file = dir.write("colour.frag", std::string(fragmentHeader) +
                                                    "void main() {fragColor = vec4(0.2, 0.4, "
                                                    "0.6, 1.0);}\n");
    ASSERT_TRUE(stage.loadShaders(file));
    stage.draw(true);
    // Steps of 7 visit only the four corners; 0.2, 0.4 and 0.6 times 255 round to 51, 102 and 153.
    for (int y = 0; y < targetSize; y += 7)
        for (int x = 0; x < targetSize; x += 7)
            expectPixel(x, y, 51, 102, 153, 255);
}

TEST_F(PostfxStageTest, CopyShaderCopiesATexture) {
    // A 2x2 source, one colour per quadrant, sampled nearest so each quadrant is exact.
    Texture2D source("source");
    source.create(GL_TEXTURE_2D);
    source.storage(1, GL_RGBA8, 2, 2);
    // GL fills rows from the bottom, so the first two texels (red, green) form the lower half and
    // the last two (blue, white at alpha 128) the upper half.
    const unsigned char texels[] = {255, 0, 0,   255, 0,   255, 0,   255,
                                    0,   0, 255, 255, 255, 255, 255, 128};
    source.subImage(0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    source.setParameter(GL_TEXTURE_MIN_FILTER, GLint(GL_NEAREST));
    source.setParameter(GL_TEXTURE_MAG_FILTER, GLint(GL_NEAREST));
    source.bind(0);

    ASSERT_TRUE(stage.compileShaders(copySource));
    // Points the sampler at unit 0, where source was bound above.
    stage.getProgram().setUniform("t_texture0", GLint(0));
    stage.draw(true);
    // Pixel (1,1) samples at 1.5 / 8 = 0.1875 on both axes, inside the lower-left quadrant; (6,6)
    // samples at 0.8125, inside the upper-right.
    expectPixel(1, 1, 255, 0, 0, 255);
    expectPixel(6, 1, 0, 255, 0, 255);
    expectPixel(1, 6, 0, 0, 255, 255);
    expectPixel(6, 6, 255, 255, 255, 128);
}

TEST_F(PostfxStageTest, TheTriangleLiesOnTheFarPlane) {
    ASSERT_TRUE(
        stage.compileShaders(std::string(fragmentHeader) + "void main() {fragColor = vec4(1.0);}"));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Depth 1.0 is not less than the cleared 1.0: nothing is drawn.
    stage.draw(false);
    expectPixel(3, 3, 0, 0, 0, 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    // With the test switched off for the draw, it is drawn and the test is on again afterwards.
    stage.draw(true);
    expectPixel(3, 3, 255, 255, 255, 255);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    // And a disabled test stays disabled.
    glDisable(GL_DEPTH_TEST);
    stage.draw(true);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(PostfxStageTest, ShaderErrorsNameTheFailingObject) {
    testsupport::TempDir dir;
    std::string missing = dir.file("missing.frag");
    struct Case {
        std::function<void(PostfxStage&)> build;
        int kind;
        std::string messageStart;
    };
    // Kind 0 marks compile failures and 1 link failures; a missing file fails as a compile with
    // its path in the parentheses, inline text with them empty.
    const Case cases[] = {
        {[](PostfxStage& s) { s.compileShaders("not glsl"); }, 0,
         "unable to compile shader fragment shader ():\n"},
        {[&](PostfxStage& s) { s.loadShaders(missing); }, 0,
         "unable to compile shader fragment shader (" + missing + "):\n"},
        // Compiles, but reads an output of the vertex shader that does not exist.
        {[](PostfxStage& s) {
             s.compileShaders(std::string(fragmentHeader) +
                              "in vec4 absent;\nvoid main() {fragColor = absent;}");
         },
         1, "unable to link program shader program:\n"},
    };
    for (const Case& c : cases) {
        // A fresh stage per case so no case starts from shaders an earlier one left behind.
        PostfxStage failing("failing");
        failing.create();
        failing.initGeometry();
        try {
            c.build(failing);
            // Reached only when build returned normally; the failure is recorded and the loop goes
            // on.
            ADD_FAILURE() << "no exception for " << c.messageStart;
        } catch (const ShaderException& e) {
            EXPECT_EQ(e.getKind(), c.kind);
            // rfind from position 0 matches only at the very start, so this checks the prefix and
            // ignores the compiler's log after it.
            EXPECT_EQ(std::string(e.what()).rfind(c.messageStart, 0), 0u) << e.what();
        }
    }
}
