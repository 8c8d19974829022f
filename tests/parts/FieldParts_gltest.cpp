// The starfield, amigafield and free-direction parts built from the sample production's script
// (working directory demo/) and drawn for a few frames at 160x90 through the shared chain, as
// the effector draws them: each picture is not black and changes over time.
#include "gl/BufferObject.h"
#include "gl/Framebuffer.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Texture2D.h"
#include "nodes/ImageToClouds.h"
#include "nodes/PostfxChain.h"
#include "nodes/TextRenderer.h"
#include "parts/part_Starfield.h"
#include "parts/part_amigafield.h"
#include "parts/part_freedir.h"
#include "runtime/DemoScript.h"
#include "runtime/DemoWindow.h"
#include "runtime/sync/Rocket.h"
#include "tests/parts/TrackOverride.h"
#include "tests/support/GlContext.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr int width = 160, height = 90;

class FieldPartsTest : public GlTest {
protected:
    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        savedDirectory = std::filesystem::current_path();
        std::filesystem::current_path(std::string(DEMO_SOURCE_DIR) + "/demo");
        std::ifstream file("script.json");
        demoScript = nlohmann::json::parse(file);
        demoWindow.aspect = static_cast<double>(width) / height;
        demoWindow.viewportSize = {width, height};

        rocket = std::make_unique<sync::Rocket>(120.0f, 8.0f);
        rocket->reset(demoScript["rocket"]["tracksPath"].get<std::string>().c_str());
        syncRocket = rocket.get();
        sans = std::make_unique<TextRenderer>("textSans");
        pixel = std::make_unique<TextRenderer>("textPixel");
        ASSERT_TRUE(sans->init());
        ASSERT_TRUE(pixel->init());
        textSans = sans.get();
        textPixel = pixel.get();
        ASSERT_TRUE(postfxChain.init());
        postfxChain.setKeyQuery([](int) { return false; });

        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(width, height);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);

        output = std::make_unique<Framebuffer>("partsOutput");
        output->create(GL_FRAMEBUFFER);
        auto* colour = static_cast<Texture2D*>(output->newLocalTexture("color", GL_TEXTURE_2D));
        colour->create(GL_TEXTURE_2D);
        colour->storage(1, GL_RGBA8, width, height);
        output->attach(GL_COLOR_ATTACHMENT0, colour, 0);
        output->setAllDrawBuffers();
    }

    static void TearDownTestSuite() {
        ImGui::DestroyContext();
        output.reset();
        textSans = textPixel = nullptr;
        syncRocket = nullptr;
        std::filesystem::current_path(savedDirectory);
    }

    // One frame as the effector draws it; the picture read back from the output.
    static std::vector<unsigned char> frame(Part& part, double time) {
        ImGui::NewFrame();
        output->bind(GL_FRAMEBUFFER);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        postfxChain.beginFrame(time);
        EXPECT_TRUE(part.render(time));
        postfxChain.render(time);
        ImGui::EndFrame();
        std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, output->getHandle());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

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

    static inline std::filesystem::path savedDirectory;
    static inline std::unique_ptr<sync::Rocket> rocket;
    static inline std::unique_ptr<TextRenderer> sans;
    static inline std::unique_ptr<TextRenderer> pixel;
    static inline std::unique_ptr<Framebuffer> output;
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
    // The stage writes no depth and render never clears it: init leaves the far plane there.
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
    // without depth of field. The chain hands its values to the node for the next frame.
    auto picture = [&part](float focusScale) {
        TrackOverride tracks({{"dof#focusPoint", 100.0f},
                              {"dof#focusScale", focusScale},
                              {"dof#radius", 0.02f},
                              {"starfield#font_length", 0.0f}});
        frame(part, 19.0);
        return frame(part, 19.0);
    };
    std::vector<unsigned char> sharp = picture(0.0f);
    std::vector<unsigned char> focused = picture(3.0f);
    double difference = 0.0;
    for (std::size_t i = 0; i < sharp.size(); ++i)
        difference += std::abs(sharp[i] - focused[i]);
    EXPECT_LT(difference / static_cast<double>(sharp.size()), 0.5);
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
