#pragma once

#include "gl/Framebuffer.h"
#include "gl/Texture2D.h"
#include "nodes/PostfxChain.h"
#include "nodes/TextRenderer.h"
#include "parts/Part.h"
#include "runtime/DemoScript.h"
#include "runtime/DemoWindow.h"
#include "runtime/sync/Rocket.h"
#include "tests/support/GlContext.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Everything the parts use, set up once a suite as start-up does, at a window of
// Width x Height: the sample production's script (read with its folder as working directory),
// the sync client on its track files, the two text renderers, the post-processing chain, a
// debug-interface context without settings file, and an output framebuffer of the window's size.
template <int Width, int Height> class DemoPartsFixture : public GlTest {
protected:
    static constexpr int width = Width, height = Height;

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

        createOutput("partsOutput");
    }

    static void TearDownTestSuite() {
        ImGui::DestroyContext();
        output.reset();
        textSans = textPixel = nullptr;
        sans.reset();
        pixel.reset();
        syncRocket = nullptr;
        rocket.reset();
        std::filesystem::current_path(savedDirectory);
    }

    // A new output: one RGBA8 colour texture of the window's size.
    static void createOutput(const char* name) {
        output = std::make_unique<Framebuffer>(name);
        ASSERT_TRUE(output->create(GL_FRAMEBUFFER));
        auto* colour = static_cast<Texture2D*>(output->newLocalTexture("color", GL_TEXTURE_2D));
        ASSERT_TRUE(colour->create(GL_TEXTURE_2D));
        ASSERT_TRUE(colour->storage(1, GL_RGBA8, width, height));
        ASSERT_TRUE(output->attach(GL_COLOR_ATTACHMENT0, colour, 0));
        ASSERT_TRUE(output->setAllDrawBuffers());
    }

    // One frame into the output as the effector draws it: chain begin, the part (none when
    // null), chain end. The output is cleared to black first, as while playing, unless
    // `cleared` is false, as when a stopped timeline draws.
    static void drawFrame(Part* part, double time, bool cleared = true) {
        output->bind(GL_FRAMEBUFFER);
        if (cleared) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        postfxChain.beginFrame(time);
        if (part) {
            EXPECT_TRUE(part->render(time));
        }
        postfxChain.render(time);
        ImGui::EndFrame();
    }

    // The output's picture as RGBA bytes, bottom row first.
    static std::vector<unsigned char> readOutput() {
        std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, output->getHandle());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // One drawn frame; its picture.
    static std::vector<unsigned char> frame(Part& part, double time) {
        drawFrame(&part, time);
        return readOutput();
    }

    // Mean absolute difference of two pictures' bytes.
    static double meanDifference(const std::vector<unsigned char>& a,
                                 const std::vector<unsigned char>& b) {
        double sum = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            sum += std::abs(a[i] - b[i]);
        return sum / static_cast<double>(a.size());
    }

    // Pixels of two RGBA pictures whose colour differs at all.
    static int differingPixels(const std::vector<unsigned char>& a,
                               const std::vector<unsigned char>& b) {
        int n = 0;
        for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
            n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        return n;
    }

    static inline std::unique_ptr<Framebuffer> output;

private:
    static inline std::filesystem::path savedDirectory;
    static inline std::unique_ptr<sync::Rocket> rocket;
    static inline std::unique_ptr<TextRenderer> sans;
    static inline std::unique_ptr<TextRenderer> pixel;
};
