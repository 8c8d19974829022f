// The starfield, amigafield and free-direction parts built from the sample production's script
// (working directory demo/) and drawn for a few frames at 160x90 through the shared chain, as
// the effector draws them: each picture is not black and changes over time.
#include "gl/BufferObject.h"
#include "gl/ResourceManagerGroup.h"
#include "nodes/ImageToClouds.h"
#include "parts/part_Starfield.h"
#include "parts/part_amigafield.h"
#include "parts/part_freedir.h"
#include "tests/parts/DemoPartsFixture.h"
#include "tests/parts/TrackOverride.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace {

class FieldPartsTest : public DemoPartsFixture<160, 90> {
protected:
    // Renders at each time and checks every picture is lit and each differs from the last.
    static void expectLiveFrames(Part& part, std::initializer_list<double> times) {
        std::vector<unsigned char> previous;
        for (double t : times) {
            std::vector<unsigned char> pixels = frame(part, t);
            int lit = 0;
            for (std::size_t i = 0; i < pixels.size(); i += 4) {
                lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 24;
            }
            EXPECT_GT(lit, width * height / 10) << part.getName() << " at " << t;
            if (!previous.empty()) {
                EXPECT_NE(pixels, previous) << part.getName() << " at " << t;
            }
            previous = std::move(pixels);
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << part.getName();
    }
};

TEST_F(FieldPartsTest, StarfieldDrawsAndMoves) {
    part_Starfield part("starfield");
    ASSERT_TRUE(part.init(demoScript["demoparts"]["starfield"]));
    // The sample cloud is a 64x64 star: some of the 32x32 cells land on it.
    unsigned points = part.scene.clouds->getVariable<unsigned>("totalPoints").value_or(0);
    EXPECT_GT(points, 100u);
    expectLiveFrames(part, {1.0, 2.6, 5.0});
    rootGroup.deleteGroup("starfield");
}

TEST_F(FieldPartsTest, AmigafieldDrawsAndMoves) {
    part_amigafield part("amigafield");
    ASSERT_TRUE(part.init(demoScript["demoparts"]["amigafield"]));
    EXPECT_GT(part.scene.clouds->getVariable<unsigned>("totalPoints").value_or(0), 100u);
    EXPECT_EQ(part.scene.targetLead, 1.6f);
    expectLiveFrames(part, {14.5, 15.6, 16.5});
    rootGroup.deleteGroup("amigafield");
}

TEST_F(FieldPartsTest, FreedirDrawsAndMoves) {
    part_freedir part("freedir");
    ASSERT_TRUE(part.init(demoScript["demoparts"]["freedir"]));
    expectLiveFrames(part, {17.2, 18.1, 19.3});
    rootGroup.deleteGroup("freedir");
}

TEST_F(FieldPartsTest, FreedirDepthOfFieldReadsAClearedDepthBuffer) {
    part_freedir part("freedir");
    ASSERT_TRUE(part.init(demoScript["demoparts"]["freedir"]));
    // The stage writes no depth: each frame starts from the far plane, so a frame without a
    // caption leaves none of the earlier frame's caption there.
    frame(part, 18.75);
    {
        TrackOverride noCaption({{"starfield#font_length", 0.0f}});
        frame(part, 19.0);
    }
    auto* depth = part.fbSrc->getLocalTexture("depthStencil");
    ASSERT_NE(depth, nullptr);
    std::vector<float> depths(std::size_t(width) * height, -1.0f);
    glGetTextureImage(depth->getHandle(), 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                      static_cast<GLsizei>(depths.size() * sizeof(float)), depths.data());
    int far = 0;
    for (float d : depths)
        far += d == 1.0f;
    EXPECT_EQ(far, width * height);

    // Focused on the far plane with a wide blur and no caption: the picture is as sharp as
    // without depth of field.
    auto picture = [&part](float focusScale) {
        TrackOverride tracks({{"dof#focusPoint", 100.0f},
                              {"dof#focusScale", focusScale},
                              {"dof#radius", 0.02f},
                              {"starfield#font_length", 0.0f}});
        return frame(part, 19.0);
    };
    std::vector<unsigned char> sharp = picture(0.0f);
    std::vector<unsigned char> focused = picture(3.0f);
    EXPECT_LT(meanDifference(sharp, focused), 0.5);
    rootGroup.deleteGroup("freedir");
}

TEST_F(FieldPartsTest, BackdropAloneReachesThePicture) {
    // Without the cloud's image every sprite is gone; what is left is the backdrop, which only
    // passes the depth test because it writes a depth below the cleared 1.
    nlohmann::json saved = demoScript;
    demoScript["nodes"]["imageToClouds"]["starfield"]["textures"][0] = "textures/missing.png";
    part_Starfield part("starfield");
    ASSERT_TRUE(part.init(demoScript["demoparts"]["starfield"]));
    EXPECT_FALSE(part.scene.clouds->getVariable<unsigned>("totalPoints").has_value());
    expectLiveFrames(part, {0.5, 1.5});
    rootGroup.deleteGroup("starfield");
    demoScript = saved;
}

} // namespace
