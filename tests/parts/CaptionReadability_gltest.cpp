// The sample production's captions at 1280x720, drawn by their parts through the shared chain
// with the production's tracks: the letters stand out from what lies between them.
#include "gl/Framebuffer.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Texture2D.h"
#include "nodes/PostfxChain.h"
#include "nodes/TextRenderer.h"
#include "parts/part_amigafield.h"
#include "parts/part_freedir.h"
#include "runtime/DemoScript.h"
#include "runtime/DemoWindow.h"
#include "runtime/sync/Rocket.h"
#include "tests/support/GlContext.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr int width = 1280, height = 720;

class CaptionReadability : public GlTest {
protected:
    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        savedDirectory = std::filesystem::current_path();
        std::filesystem::current_path(std::string(DEMO_SOURCE_DIR) + "/demo");
        demoScript = nlohmann::json::parse(std::ifstream("script.json"));
        demoWindow.aspect = static_cast<double>(width) / height;
        demoWindow.viewportSize = {width, height};
        demoWindow.viewportSizeAtOpen = {width, height};

        const auto& rocketSection = demoScript["rocket"];
        rocket = std::make_unique<sync::Rocket>(rocketSection["bpm"].get<float>(),
                                                rocketSection["rpb"].get<float>());
        rocket->reset(rocketSection["tracksPath"].get<std::string>().c_str());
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
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(width, height);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);

        output = std::make_unique<Framebuffer>("captionOutput");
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

    // The picture at a time as the effector draws it; the chain hands its track values to its
    // nodes for the next frame, so the frame is drawn twice.
    static std::vector<unsigned char> frame(Part& part, double time) {
        std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
        for (int pass = 0; pass < 2; ++pass) {
            ImGui::NewFrame();
            output->bind(GL_FRAMEBUFFER);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            postfxChain.beginFrame(time);
            EXPECT_TRUE(part.render(time));
            postfxChain.render(time);
            ImGui::EndFrame();
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, output->getHandle());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Luminance percentiles over the middle of the screen, inside the caption's lines: the
    // letters are the bright end, the gaps between them the dark end.
    struct Spread {
        int dark, bright;
    };
    static Spread captionSpread(const std::vector<unsigned char>& rgba) {
        std::vector<int> luma;
        for (int y = height * 46 / 100; y < height * 54 / 100; ++y) {
            for (int x = width * 35 / 100; x < width * 65 / 100; ++x) {
                const unsigned char* p = &rgba[(std::size_t(y) * width + x) * 4];
                luma.push_back((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
            }
        }
        std::sort(luma.begin(), luma.end());
        return {luma[luma.size() * 25 / 100], luma[luma.size() * 95 / 100]};
    }

    static void expectReadable(Part& part, double time) {
        // A white halo or a pale floor behind white letters leaves a spread of 20 to 70.
        Spread spread = captionSpread(frame(part, time));
        EXPECT_GT(spread.bright, 230) << part.getName() << " at " << time;
        EXPECT_GT(spread.bright - spread.dark, 85)
            << part.getName() << " at " << time << ": gaps " << spread.dark;
    }

    static inline std::filesystem::path savedDirectory;
    static inline std::unique_ptr<sync::Rocket> rocket;
    static inline std::unique_ptr<TextRenderer> sans;
    static inline std::unique_ptr<TextRenderer> pixel;
    static inline std::unique_ptr<Framebuffer> output;
};

TEST_F(CaptionReadability, AmigafieldAndFreedirCaptionsStandOut) {
    // In the production's order: the free-direction caption keeps the colour the amigafield
    // caption leaves on the pixel font.
    part_amigafield amigafield("amigafield");
    ASSERT_TRUE(amigafield.init(demoScript["demoparts"]["amigafield"]));
    part_freedir freedir("freedir");
    ASSERT_TRUE(freedir.init(demoScript["demoparts"]["freedir"]));
    for (double t : {15.25, 16.0, 16.75})
        expectReadable(amigafield, t);
    for (double t : {18.75, 19.25, 19.75})
        expectReadable(freedir, t);
    rootGroup.deleteGroup("amigafield");
    rootGroup.deleteGroup("freedir");
}

} // namespace
