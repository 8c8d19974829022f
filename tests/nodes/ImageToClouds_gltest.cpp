// The cloud node reading its images from the script and filling its owner's buffer.
#include "nodes/ImageToClouds.h"

#include "gl/BufferObject.h"
#include "gl/VertexArray.h"
#include "runtime/DemoScript.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

#include <variant>
#include <vector>

namespace {

class ImageToCloudsTest : public GlTest {
protected:
    // The global script is saved before any change and restored in TearDown, so one test's paths
    // never reach the next.
    void SetUp() override {
        GlTest::SetUp();
        saved = demoScript;
        ASSERT_TRUE(vbo.create(GL_ARRAY_BUFFER));
        ASSERT_TRUE(vao.create());
        // Each test starts with an opaque 128x128 blue noise image, which some tests point
        // elsewhere.
        demoScript["commonResources"]["textures"]["blueNoise"] = png("noise.png", 128, 128, 255);
    }
    void TearDown() override {
        demoScript = saved;
        GlTest::TearDown();
    }

    // A w x h RGBA image of one alpha with varying colour; returns its path.
    std::string png(const std::string& name, int w, int h, unsigned char alpha) {
        // The product is taken in size_t, so large images do not overflow int.
        std::vector<unsigned char> pixels(std::size_t(w) * h * 4);
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            // The cast keeps i*7 modulo 256, so the colour bytes wrap rather than saturate.
            pixels[i] = static_cast<unsigned char>(i * 7);
            pixels[i + 1] = static_cast<unsigned char>(i * 13);
            pixels[i + 2] = static_cast<unsigned char>(i * 29);
            pixels[i + 3] = alpha;
        }
        std::string path = dir.file(name);
        // The row stride is w*4 bytes, the packed RGBA rows with no padding.
        EXPECT_TRUE(stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4));
        return path;
    }

    void setSource(const std::string& node, const std::string& path) {
        // This replaces the node's texture list with this single path.
        demoScript["nodes"]["imageToClouds"][node]["textures"] = {path};
    }

    // A node wired as the sprite-field parts wire theirs.
    std::unique_ptr<ImageToClouds> wired(const std::string& name) {
        // The node's full name becomes "imageToClouds->" plus the given name, while getPlainName
        // keeps the bare one.
        auto node = std::make_unique<ImageToClouds>(name);
        node->setOutput("out_vbo", &vbo);
        node->setOutput("out_vao", &vao);
        // numPoints must be unsigned: the last test shows that an int here makes build throw.
        node->setVariable("numPoints", 32u);
        node->setVariable("radius", 4.0);
        node->setVariable("barrel", true);
        // init runs before any build, as the tests then call build on the returned node.
        EXPECT_TRUE(node->init());
        return node;
    }

    GLint bufferSize() {
        // The value starts at -1, so a query that writes nothing stays visible.
        GLint size = -1;
        glGetNamedBufferParameteriv(vbo.getHandle(), GL_BUFFER_SIZE, &size);
        return size;
    }

    testsupport::TempDir dir;
    nlohmann::json saved;
    BufferObject vbo{GL_ARRAY_BUFFER, "cloudVbo"};
    VertexArray vao{"cloudVao"};
};

TEST_F(ImageToCloudsTest, OpaqueImageFillsOneVertexPerCell) {
    setSource("starfield", png("opaque.png", 32, 32, 255));
    auto node = wired("starfield");
    EXPECT_STREQ(node->getName(), "imageToClouds->starfield");
    EXPECT_EQ(node->getPlainName(), "starfield");
    ASSERT_TRUE(node->build());
    // A 32x32 opaque image gives 32*32 = 1024 points, whatever numPoints is.
    EXPECT_EQ(node->getVariable<unsigned>("totalPoints"), 1024u);
    // Each vertex is four vec4 of 16 bytes, 64 bytes in all, so 1024 vertices fill 65536 bytes.
    EXPECT_EQ(bufferSize(), 1024 * 64);
    // The four vec4 attributes at 16-byte steps of binding 0.
    for (GLuint attribute = 0; attribute < 4; ++attribute) {
        GLint enabled = 0, offset = -1;
        glGetVertexArrayIndexediv(vao.getHandle(), attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED,
                                  &enabled);
        glGetVertexArrayIndexediv(vao.getHandle(), attribute, GL_VERTEX_ATTRIB_RELATIVE_OFFSET,
                                  &offset);
        EXPECT_EQ(enabled, GL_TRUE) << attribute;
        EXPECT_EQ(offset, GLint(attribute * 16)) << attribute;
    }
    // Neither build nor the queries may leave a GL error behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ImageToCloudsTest, TransparentImageGivesAnEmptyCloud) {
    // An alpha of 220 does not count as opaque, so no point is made and the buffer is sized to 0.
    setSource("amigafield", png("clear.png", 32, 32, 220));
    auto node = wired("amigafield");
    ASSERT_TRUE(node->build());
    EXPECT_EQ(node->getVariable<unsigned>("totalPoints"), 0u);
    EXPECT_EQ(bufferSize(), 0);
}

TEST_F(ImageToCloudsTest, UnreadableImagesLeaveTheCloudUnbuilt) {
    setSource("starfield", dir.file("missing.png"));
    auto node = wired("starfield");
    // When the source image can't be read, build fails and totalPoints stays unset.
    EXPECT_FALSE(node->build());
    EXPECT_FALSE(node->getVariable<unsigned>("totalPoints").has_value());

    // The same node is reused: a readable source with missing blue noise still fails and still
    // sets nothing.
    setSource("starfield", png("opaque.png", 32, 32, 255));
    demoScript["commonResources"]["textures"]["blueNoise"] = dir.file("no-noise.png");
    EXPECT_FALSE(node->build());
    EXPECT_FALSE(node->getVariable<unsigned>("totalPoints").has_value());
}

TEST_F(ImageToCloudsTest, SmallBlueNoiseImageIsEnough) {
    // A 4x4 noise image, far smaller than the source, still gives the full count.
    demoScript["commonResources"]["textures"]["blueNoise"] = png("tiny.png", 4, 4, 255);
    setSource("starfield", png("opaque.png", 32, 32, 255));
    auto node = wired("starfield");
    ASSERT_TRUE(node->build());
    EXPECT_EQ(node->getVariable<unsigned>("totalPoints"), 1024u);
}

TEST_F(ImageToCloudsTest, OutputsAndCountMustBeSetWithTheirKinds) {
    setSource("starfield", png("opaque.png", 32, 32, 255));
    ImageToClouds unwired("starfield");
    // A node without its outputs throws bad_variant_access from build instead of returning false.
    EXPECT_THROW(unwired.build(), std::bad_variant_access);

    auto node = wired("starfield");
    node->setVariable("numPoints", 32); // int, not unsigned
    EXPECT_THROW(node->build(), std::bad_variant_access);
}

} // namespace
