/*
 * Draws text with TextRenderer nodes into a 96 by 64 RGBA8 framebuffer and reads the colour
 * texture back to check placement, outline, GL state, uniforms, the text cache and error
 * reporting. makeRenderer writes a textRenderer script section for each node that points at the
 * demo's fonts and text shader, runs init, and sets a red fill with a green outline so both can be
 * told apart by channel. Most checks compare the bounding box of bright pixels in one channel with
 * positions computed from the font descriptor. The fixture owns the nodes and records their
 * resource group names; TearDown frees the nodes, deletes those groups from rootGroup and unbinds
 * the framebuffer before destroying it.
 */
#include "nodes/TextRenderer.h"

#include "gl/Framebuffer.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Texture2D.h"
#include "runtime/DemoScript.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int fbWidth = 96, fbHeight = 64;
// Demo fonts and shaders are found through the DEMO_SOURCE_DIR build define.
const std::string demoDir = std::string(DEMO_SOURCE_DIR) + "/demo/";

// Pixels of a colour channel above half intensity, as a box (x0, y0, x1, y1); x0 > x1 if none.
struct Box {
    // x0 and y0 start far beyond any pixel and x1, y1 at -1, so the first bright pixel sets all
    // four and an untouched box stays empty.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    bool empty() const { return x0 > x1; }
};

class TextRendererTest : public GlTest {
protected:
    // One RGBA8 colour texture at level 0 is attached and bound; each ASSERT ends the test if its
    // step fails.
    void SetUp() override {
        GlTest::SetUp();
        fb = std::make_unique<Framebuffer>("textTarget");
        ASSERT_TRUE(fb->create(0));
        color = static_cast<Texture2D*>(fb->newLocalTexture("color", GL_TEXTURE_2D));
        ASSERT_TRUE(color->create(0));
        ASSERT_TRUE(color->storage(1, GL_RGBA8, fbWidth, fbHeight));
        ASSERT_TRUE(fb->attach(GL_COLOR_ATTACHMENT0, color, 0));
        ASSERT_TRUE(fb->bind(GL_FRAMEBUFFER));
        clear();
    }
    void TearDown() override {
        // Nodes go first, then their groups; the GL binding and the tracked currentFramebuffer are
        // cleared before fb is destroyed so nothing still points at it.
        nodes.clear();
        for (const std::string& name : groups)
            rootGroup.deleteGroup(name);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        currentFramebuffer = nullptr;
        fb.reset();
        GlTest::TearDown();
    }

    // A text renderer set up from the script section written for it.
    TextRenderer* makeRenderer(const std::string& name, const std::string& font) {
        // init reads this section by the node's name, and errors name keys as
        // textRenderer.<name>.<key>.
        demoScript["textRenderer"][name] = {
            {"fontAtlas", demoDir + "fonts/" + font + ".png"},
            {"glyphDescriptor", demoDir + "fonts/" + font + ".json"},
            {"fragmentShader", demoDir + "shaders/text.frag"}};
        auto node = std::make_unique<TextRenderer>(name);
        groups.push_back(node->getName());
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void.
        EXPECT_TRUE(node->init());
        // Red text with a green outline on black, so both show in the read-back.
        node->setVariable("color", glm::vec4(1, 0, 0, 1));
        node->setVariable("outlineColor", glm::vec4(0, 1, 0, 1));
        nodes.push_back(std::move(node));
        return nodes.back().get();
    }

    void clear() {
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    std::vector<unsigned char> pixels() {
        // glGetTextureImage reads level 0 as bytes with rows from the bottom, so y = 0 is the
        // framebuffer's bottom row, as in GL window coordinates.
        std::vector<unsigned char> data(fbWidth * fbHeight * 4);
        glGetTextureImage(color->getHandle(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          static_cast<GLsizei>(data.size()), data.data());
        return data;
    }
    unsigned char at(const std::vector<unsigned char>& data, int x, int y, int channel) {
        // Four bytes per pixel: (y * 96 + x) * 4 + channel.
        return data[(y * fbWidth + x) * 4 + channel];
    }
    Box boxOf(int channel) {
        std::vector<unsigned char> data = pixels();
        Box box;
        for (int y = 0; y < fbHeight; ++y)
            for (int x = 0; x < fbWidth; ++x)
                if (at(data, x, y, channel) > 128) {
                    box.x0 = std::min(box.x0, x);
                    box.y0 = std::min(box.y0, y);
                    box.x1 = std::max(box.x1, x);
                    box.y1 = std::max(box.y1, y);
                }
        return box;
    }

    // Maps descriptor units times `scale` pixels to the framebuffer, origin at (x, y).
    static glm::mat4 placeAt(float x, float y) {
        // Orthographic pixel space with the origin at the bottom left, moved so the text block
        // starts at (x, y); layouts grow downwards from there.
        return glm::translate(glm::ortho(0.0f, float(fbWidth), 0.0f, float(fbHeight)),
                              glm::vec3(x, y, 0));
    }

    std::unique_ptr<Framebuffer> fb;
    Texture2D* color = nullptr;
    std::vector<std::unique_ptr<TextRenderer>> nodes;
    std::vector<std::string> groups;
};

TEST_F(TextRendererTest, DrawnGlyphCoversItsOutlineInBothFonts) {
    const float scale = 40.0f, originX = 30.0f, originY = 60.0f;
    for (const char* font : {"sans", "pixel"}) {
        SCOPED_TRACE(font);
        clear();
        TextRenderer* text = makeRenderer(std::string("cover_") + font, font);
        // Anchor 0 puts the block's top at originY, so the baseline lies one scaled ascender below
        // it.
        ASSERT_TRUE(
            text->drawText("I", glm::vec3(0), glm::vec2(scale), placeAt(originX, originY), 0, 0));

        // The outline lies half the distance range inside the glyph's quad on every side.
        const FontDescriptor& desc = text->getFont();
        const FontGlyph& glyph = desc.glyphs.at('I');
        // Half the distance range turned into em units by the atlas size; a range of 4 with a size
        // of 32 would give 0.0625 em, 2.5 pixels at scale 40.
        const double inset = desc.distanceRange * 0.5 / desc.size;
        const double baseline = originY - desc.ascender * scale;
        const double left = originX + (glyph.planeLeft + inset) * scale;
        const double right = originX + (glyph.planeRight - inset) * scale;
        const double bottom = baseline + (glyph.planeBottom + inset) * scale;
        const double top = baseline + (glyph.planeTop - inset) * scale;

        Box red = boxOf(0);
        ASSERT_FALSE(red.empty());
        // Two pixels of slack; the box is inclusive, so its right and top edges are x1 + 1 and y1
        // + 1.
        EXPECT_NEAR(red.x0, left, 2.0);
        EXPECT_NEAR(red.x1 + 1, right, 2.0);
        EXPECT_NEAR(red.y0, bottom, 2.0);
        EXPECT_NEAR(red.y1 + 1, top, 2.0);

        // The default outline (a quarter of the distance range, 8 texels) rings the fill.
        std::vector<unsigned char> data = pixels();
        const int midY = (red.y0 + red.y1) / 2;
        // The ring's width in pixels is an eighth of the distance range, scaled the same way; half
        // a ring left of the fill must be green, not red, and three rings out the alpha must still
        // be the cleared 0.
        const int ring = static_cast<int>(desc.distanceRange * 0.125 * scale / desc.size);
        EXPECT_GT(at(data, red.x0 - ring / 2, midY, 1), 128);
        EXPECT_LT(at(data, red.x0 - ring / 2, midY, 0), 64);
        EXPECT_EQ(at(data, red.x0 - 3 * ring, midY, 3), 0);
        EXPECT_EQ(at(data, red.x1 + 3 * ring, midY, 3), 0);
    }
}

TEST_F(TextRendererTest, DrawRestoresDepthAndBlendEnablesAndSetsTheBlendFunction) {
    TextRenderer* text = makeRenderer("state", "sans");
    struct Case {
        bool blend, depth, additive;
        GLenum depthFunc;
        GLint destination;
    };
    const Case cases[] = {{false, true, false, GL_GREATER, GL_ONE_MINUS_SRC_ALPHA},
                          {true, false, true, GL_ALWAYS, GL_ONE}};
    // One case has blending off and depth on, the other blending on, depth off and additive; each
    // draw must leave these enables and the depth function as they were but set the blend function
    // to SRC_ALPHA with ONE_MINUS_SRC_ALPHA, or with ONE when additive.
    for (const Case& c : cases) {
        text->setVariable("additiveBlending", c.additive);
        // The conditionals only choose between glEnable and glDisable.
        c.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        c.depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthFunc(c.depthFunc);
        // The empty text draws nothing but still goes through the whole state change.
        for (const char* s : {"Ab", ""}) {
            ASSERT_TRUE(text->drawText(s, glm::vec3(0), glm::vec2(20), placeAt(10, 50), 0, 0));
            EXPECT_EQ(glIsEnabled(GL_BLEND), c.blend ? GL_TRUE : GL_FALSE);
            EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), c.depth ? GL_TRUE : GL_FALSE);
            GLint value = 0;
            glGetIntegerv(GL_DEPTH_FUNC, &value);
            EXPECT_EQ(value, static_cast<GLint>(c.depthFunc));
            glGetIntegerv(GL_BLEND_DST_RGB, &value);
            EXPECT_EQ(value, c.destination);
            glGetIntegerv(GL_BLEND_SRC_RGB, &value);
            EXPECT_EQ(value, GL_SRC_ALPHA);
        }
    }
    clear();
    // An empty draw on a cleared target must still succeed, leave every alpha at 0 and raise no GL
    // error.
    EXPECT_TRUE(text->drawText("", glm::vec3(0), glm::vec2(20), placeAt(10, 50), 0, 0));
    EXPECT_TRUE(boxOf(3).empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextRendererTest, UniformsComeFromTheVariablesAndAFixedPixelRange) {
    TextRenderer* text = makeRenderer("uniforms", "sans");
    text->setVariable("smoothness", 32.0f);
    // The draw leaves its program bound, which lets the uniforms be read back through
    // GL_CURRENT_PROGRAM.
    ASSERT_TRUE(text->drawText("A", glm::vec3(0), glm::vec2(20), placeAt(10, 50), 0, 0));
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    ASSERT_NE(program, 0);
    auto uniform = [&](const char* name) {
        // Prefilled with -1 so components a uniform doesn't have stay visible as -1.
        float value[4] = {-1, -1, -1, -1};
        glGetUniformfv(program, glGetUniformLocation(program, name), value);
        return glm::vec4(value[0], value[1], value[2], value[3]);
    };
    // g_smoothness is the reciprocal of the variable, 1 / 32; g_pxRange is 32 whatever the font,
    // and scale carries the draw's x scale, 20.
    EXPECT_EQ(uniform("g_smoothness").x, 1.0f / 32.0f);
    EXPECT_EQ(uniform("g_pxRange").x, 32.0f);
    EXPECT_EQ(uniform("g_color"), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(uniform("scale").x, 20.0f);
    const FontDescriptor& desc = text->getFont();
    EXPECT_EQ(glm::vec2(uniform("g_oneOverAtlasResolution")),
              glm::vec2(1.0f / desc.width, 1.0f / desc.height));
}

TEST_F(TextRendererTest, CachedTextIsKeptByHandleAndReplacedByTheLaterLayout) {
    TextRenderer* text = makeRenderer("cache", "sans");
    const glm::mat4 mvp = placeAt(48, 32);

    // An unknown handle draws nothing and touches no state.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDepthFunc(GL_NOTEQUAL);
    // The unknown handle returns false before any state change, so the blend and depth settings
    // made just above remain.
    EXPECT_FALSE(text->drawCachedText(12345, glm::vec2(30), mvp));
    GLint value = 0;
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ZERO);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_NOTEQUAL);
    EXPECT_TRUE(boxOf(3).empty());

    // The handle is the hash of the text, the same value cacheHandle gives.
    const int first = text->cacheText("HI", 0, 0);
    EXPECT_EQ(first, TextRenderer::cacheHandle("HI"));
    clear();
    ASSERT_TRUE(text->drawCachedText(first, glm::vec2(30), mvp));
    Box topLeft = boxOf(0);
    ASSERT_FALSE(topLeft.empty());
    // Anchor 0 places the top left at (48, 32), so glyphs lie right of x 48 and, growing
    // downwards, at or below y 32.
    EXPECT_GE(topLeft.x0, 48); // anchored at its top left: all right of and below the origin
    EXPECT_LE(topLeft.y1, 32);

    // The same text again, centred: same handle, and the handle now draws the centred block.
    EXPECT_EQ(text->cacheText("HI", 1, 4), first);
    clear();
    ASSERT_TRUE(text->drawCachedText(first, glm::vec2(30), mvp));
    Box centred = boxOf(0);
    ASSERT_FALSE(centred.empty());
    EXPECT_NEAR((centred.x0 + centred.x1 + 1) * 0.5, 48.0, 3.0);
    EXPECT_LT(centred.x0, 48);
    EXPECT_GT(centred.y1, 32);

    // A second handle coexists with the first.
    const int other = text->cacheText("I", 0, 0);
    // A different text gets a different handle, and both handles draw.
    EXPECT_NE(other, first);
    EXPECT_TRUE(text->drawCachedText(other, glm::vec2(30), mvp));
    EXPECT_TRUE(text->drawCachedText(first, glm::vec2(30), mvp));
    EXPECT_EQ(text->uncacheText("I"), 0);
    EXPECT_TRUE(text->drawCachedText(other, glm::vec2(30), mvp));
}

TEST_F(TextRendererTest, InvalidBytesAndMissingGlyphsDrawThePrefix) {
    TextRenderer* text = makeRenderer("prefix", "sans");
    ASSERT_TRUE(text->drawText("I", glm::vec3(0), glm::vec2(30), placeAt(20, 60), 0, 0));
    Box plain = boxOf(0);
    clear();
    // U+4E2D is not in the atlas: it advances as a space and draws nothing.
    ASSERT_TRUE(text->drawText("I\xe4\xb8\xad\xff"
                               "I",
                               glm::vec3(0), glm::vec2(30), placeAt(20, 60), 0, 0));
    // The missing glyph only advances and the invalid byte ends the line, so the second 'I' is
    // never drawn and the red box equals that of the plain 'I'.
    Box cut = boxOf(0);
    EXPECT_EQ(cut.x0, plain.x0);
    EXPECT_EQ(cut.x1, plain.x1);
    EXPECT_EQ(cut.y0, plain.y0);
    EXPECT_EQ(cut.y1, plain.y1);
}

TEST_F(TextRendererTest, UnreadableAtlasFailsInitWithTheNodesErrorLine) {
    testsupport::TempDir dir;
    const std::string missing = dir.file("missing.png");
    // This file exists but its bytes are no decodable image, unlike the first case's missing file.
    const std::string damaged = dir.write("damaged.png", "\x89PNG not really");
    int i = 0;
    for (const std::string& atlas : {missing, damaged}) {
        const std::string name = "badAtlas" + std::to_string(i++);
        demoScript["textRenderer"][name] = {{"fontAtlas", atlas},
                                            {"glyphDescriptor", demoDir + "fonts/sans.json"},
                                            {"fragmentShader", demoDir + "shaders/text.frag"}};
        TextRenderer text(name);
        groups.push_back(text.getName());
        // stderr is captured to compare the exact line init prints; for an unreadable atlas init
        // returns false rather than throwing.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(text.init()) << atlas;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "textRenderer->" + name + "::init() error: unable to load font atlas \"" +
                           atlas + "\" (key \"fontAtlas\")!\n");

        // The rest is set up, so a caller that ignores the result draws nothing, safely.
        clear();
        // After the failed init, drawText still returns true but puts no red anywhere and raises
        // no GL error.
        EXPECT_TRUE(text.drawText("I", glm::vec3(0), glm::vec2(40.0f), placeAt(30, 60), 0, 0));
        EXPECT_TRUE(boxOf(0).empty()) << atlas;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(TextRendererTest, SetUpErrorsNameTheScriptKeyOrTheFile) {
    testsupport::TempDir dir;
    struct Case {
        nlohmann::json section;
        std::string message;
    };
    // Unlike an unreadable atlas, these problems throw std::runtime_error from init: a missing
    // key, a key of the wrong type and a descriptor that cannot be opened.
    const Case cases[] = {
        {{{"fontAtlas", "a.png"}, {"glyphDescriptor", "a.json"}},
         "key \"textRenderer.broken0.fragmentShader\" not found"},
        {{{"fontAtlas", "a.png"}, {"glyphDescriptor", 3}, {"fragmentShader", "a.frag"}},
         "key \"textRenderer.broken1.glyphDescriptor\" is not a string"},
        {{{"fontAtlas", "a.png"},
          {"glyphDescriptor", dir.file("none.json")},
          {"fragmentShader", "a.frag"}},
         "glyph descriptor \"" + dir.file("none.json") + "\": cannot be opened"},
    };
    // The counter names the nodes broken0, broken1 and broken2 in case order, which the expected
    // messages rely on.
    int i = 0;
    for (const Case& c : cases) {
        const std::string name = "broken" + std::to_string(i++);
        demoScript["textRenderer"][name] = c.section;
        TextRenderer text(name);
        groups.push_back(text.getName());
        try {
            text.init();
            ADD_FAILURE() << name << ": no exception";
        } catch (const std::runtime_error& error) {
            // find rather than equality, so the message may carry more text around the checked
            // part.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

} // namespace
