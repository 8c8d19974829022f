// Pure logic of the post-processing nodes and chain: conversions, sizes, pass plans, defaults
// and the glitch keys, without a GL context.
#include "nodes/PostfxChain.h"
#include "nodes/nodeBloom.h"
#include "nodes/nodeDepthOfField.h"
#include "nodes/postfxNodeSupport.h"
#include "runtime/DemoScript.h"
#include "runtime/DemoWindow.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <set>

namespace {

// Exposes the stored variables for checks of the constructors.
struct BloomProbe : nodeBloom {
    using nodeBloom::nodeBloom;
    using nodeBloom::variables;
};
// The same exposure of the stored variables for the depth-of-field node.
struct DofProbe : nodeDepthOfField {
    using nodeDepthOfField::nodeDepthOfField;
    using nodeDepthOfField::variables;
};

class ScriptScope {
public:
    explicit ScriptScope(nlohmann::json script)
        : saved(demoScript), savedAspect(demoWindow.aspect) {
        demoScript = std::move(script);
    }
    ScriptScope(const ScriptScope&) = delete;
    ScriptScope& operator=(const ScriptScope&) = delete;
    // Restoring in the destructor also happens when an ASSERT returns from the test early.
    ~ScriptScope() {
        demoScript = saved;
        demoWindow.aspect = savedAspect;
    }

private:
    nlohmann::json saved;
    double savedAspect;
};

} // namespace

// truncateToInt drops the fraction towards zero (2.9 to 2, -2.9 to -2), maps NaN to 0 and clamps
// anything outside int's range, infinities included, to the nearer limit; 2147483647.5 truncates
// to exactly INT_MAX.
TEST(PostfxLogic, TrackValuesTruncateTowardZeroAndSaturate) {
    constexpr int maxInt = std::numeric_limits<int>::max();
    constexpr int minInt = std::numeric_limits<int>::min();
    struct Case {
        double value;
        int expected;
    } cases[] = {
        {2.9, 2},
        {-0.5, 0},
        {-2.9, -2},
        {3.0, 3},
        {std::nan(""), 0},
        {1e30, maxInt},
        {-1e30, minInt},
        {std::numeric_limits<double>::infinity(), maxInt},
        {-std::numeric_limits<double>::infinity(), minInt},
        {2147483647.5, maxInt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(truncateToInt(c.value), c.expected) << c.value;
}

// Held keys win in the order B, Z, M, giving types 1, 2 and 3; the track's type is used only when
// none is held, so track 0 with Z and M gives 2 and track 2 with nothing held stays 2.
TEST(PostfxLogic, GlitchKeysOverrideTheTrackTypeInOrderBZM) {
    struct Case {
        int track;
        bool b, z, m;
        int expected;
    } cases[] = {
        {2, false, false, false, 2}, {0, true, false, false, 1}, {3, true, true, false, 1},
        {0, false, true, true, 2},   {1, false, false, true, 3}, {2, true, true, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PostfxChain::glitchTypeForKeys(c.track, c.b, c.z, c.m), c.expected)
            << c.track << c.b << c.z << c.m;
}

TEST(PostfxLogic, BeginFrameReadsTheGlitchKeysThroughTheKeyQuery) {
    // No sync client and no framebuffers: every track reads 0, so only the keys decide.
    PostfxChain chain;
    std::set<int> held;
    // The lambda captures held by reference, so assigning held for each case changes what
    // beginFrame sees.
    chain.setKeyQuery([&](int key) { return held.count(key) > 0; });
    struct Case {
        std::set<int> keys;
        int expected;
    } cases[] = {
        {{}, 0},
        {{GLFW_KEY_B}, 1},
        {{GLFW_KEY_Z}, 2},
        {{GLFW_KEY_M}, 3},
        {{GLFW_KEY_B, GLFW_KEY_Z}, 1},
        {{GLFW_KEY_Z, GLFW_KEY_M}, 2},
    };
    // beginFrame builds the control panel into the frame's debug interface.
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(640.0f, 360.0f);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    for (const Case& c : cases) {
        held = c.keys;
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        chain.beginFrame(1.0);
        ImGui::EndFrame();
        // With every track at 0, redaType shows only the key override, so an empty key set gives
        // 0.
        EXPECT_EQ(chain.redaType, c.expected);
    }
    ImGui::DestroyContext(context);
}

TEST(PostfxLogic, BloomPassTexturesHalveWidthThenHeight) {
    // Each pass texture halves the previous one, width and height in turn, with integer division:
    // 405 / 2 = 202 and 45 / 2 = 22.
    auto sizes = nodeBloom::passTextureSizes({720, 405});
    const glm::ivec2 expected[] = {{360, 405}, {360, 202}, {180, 202}, {180, 101}, {90, 101},
                                   {90, 50},   {45, 50},   {45, 25},   {22, 25}};
    for (int i = 0; i < nodeBloom::passTextureCount; ++i)
        EXPECT_EQ(sizes[i], expected[i]) << i;
}

TEST(PostfxLogic, BloomDefaultsWithoutScriptSection) {
    ScriptScope scope(nlohmann::json::object());
    // The default height follows the aspect: 720 / (16 / 9) = 405.
    demoWindow.aspect = 16.0 / 9.0;
    BloomProbe bloom("b");
    EXPECT_STREQ(bloom.getName(), "bloom->b");
    EXPECT_EQ(std::get<glm::ivec2>(bloom.variables.at("downsampleRes")), glm::ivec2(720, 405));
    EXPECT_EQ(std::get<double>(bloom.variables.at("threshold")), 0.7);
    EXPECT_EQ(std::get<int>(bloom.variables.at("passes")), 3);

    // A window that has no aspect yet must not make the size undefined.
    demoWindow.aspect = 0.0;
    // Only the width is checked here: with aspect 0 it keeps its 720.
    BloomProbe early("c");
    EXPECT_EQ(std::get<glm::ivec2>(early.variables.at("downsampleRes")).x, 720);
}

TEST(PostfxLogic, BloomScriptValuesAreReadAsFloats) {
    ScriptScope scope(nlohmann::json{{"nodes",
                                      {{"bloom",
                                        {{"downsampleRes", 640},
                                         {"inputUseMips", true},
                                         {"passes", 2},
                                         {"scaleHoriz", 0.5},
                                         {"scaleVert", 0.25},
                                         {"intensity", 0.3},
                                         {"threshold", 0.7},
                                         {"thresholdScale", 2.0},
                                         {"thresholdSoft", false},
                                         {"thresholdSoftness", 0.1},
                                         {"tint", {1.0, 0.5, 0.25}}}}}}});
    demoWindow.aspect = 2.0;
    BloomProbe bloom("b");
    // The height is 640 / 2.0 = 320; scalars pass through float, so 0.7 is held as 0.7f widened to
    // double, which differs from the double 0.7.
    EXPECT_EQ(std::get<glm::ivec2>(bloom.variables.at("downsampleRes")), glm::ivec2(640, 320));
    EXPECT_EQ(std::get<double>(bloom.variables.at("threshold")), static_cast<double>(0.7f));
    EXPECT_NE(std::get<double>(bloom.variables.at("threshold")), 0.7);
    EXPECT_EQ(std::get<glm::vec3>(bloom.variables.at("tint")), glm::vec3(1.0f, 0.5f, 0.25f));
    EXPECT_FALSE(std::get<bool>(bloom.variables.at("thresholdSoft")));
}

TEST(PostfxLogic, MissingBloomKeyThrowsTypeErrorWithoutTouchingTheScript) {
    ScriptScope scope(nlohmann::json{{"nodes", {{"bloom", {{"downsampleRes", 640}}}}}});
    demoWindow.aspect = 1.0;
    // The section holds only downsampleRes, so reading a missing key as a number raises nlohmann's
    // type_error.
    EXPECT_THROW(nodeBloom("b"), nlohmann::json::type_error);
    // The section still has one entry: the constructor's reads did not add null members for the
    // missing keys, as non-const operator[] would.
    EXPECT_EQ(demoScript["nodes"]["bloom"].size(), 1u);
}

// workingSize divides by the factor and truncates: 1365.7 / 2 = 682.85 gives 682 and 767.9 / 2 =
// 383.95 gives 383; a NaN component becomes 0.
TEST(PostfxLogic, DepthOfFieldWorkingSize) {
    struct Case {
        glm::vec2 resolution;
        int factor;
        glm::ivec2 expected;
    } cases[] = {
        {{1920, 1080}, 2, {960, 540}},
        {{1920, 1080}, 1, {1920, 1080}},
        {{1365.7f, 767.9f}, 2, {682, 383}},
        {{64, 32}, 0, {64, 32}}, // no size follows from a factor below 1: taken as 1
        {{64, 32}, -3, {64, 32}},
        {{std::nanf(""), 32}, 1, {0, 32}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nodeDepthOfField::workingSize(c.resolution, c.factor), c.expected)
            << c.resolution.x << " / " << c.factor;
}

// propagate is planned from two passes up, with 0 treated like 1; final is planned only when the
// run is downsampled.
TEST(PostfxLogic, DepthOfFieldPassPlan) {
    struct Case {
        int passes;
        bool downsampled, propagate, final;
    } cases[] = {
        {1, false, false, false}, {0, false, false, false}, {2, false, true, false},
        {3, false, true, false},  {1, true, false, true},   {2, true, true, true},
    };
    for (const Case& c : cases) {
        auto plan = nodeDepthOfField::passPlan(c.passes, c.downsampled);
        EXPECT_EQ(plan.propagate, c.propagate) << c.passes << c.downsampled;
        EXPECT_EQ(plan.final, c.final) << c.passes << c.downsampled;
    }
}

TEST(PostfxLogic, DepthOfFieldDefaultsAndScriptValues) {
    {
        ScriptScope scope(nlohmann::json::object());
        DofProbe dof("dof");
        // The depth-of-field node also carries the "bloom->" prefix; without a script section
        // maxSamples is an int of 64 and no resolution variable is stored.
        EXPECT_STREQ(dof.getName(), "bloom->dof");
        EXPECT_EQ(std::get<int>(dof.variables.at("maxSamples")), 64);
        EXPECT_EQ(std::get<double>(dof.variables.at("maxRadius")), 0.07);
        EXPECT_EQ(dof.variables.count("resolution"), 0u);
    }
    ScriptScope scope(nlohmann::json{{"nodes",
                                      {{"dof",
                                        {{"downsampleFactor", 2},
                                         {"passes", 2},
                                         {"uniformCoc", false},
                                         {"maxRadius", 0.05},
                                         {"maxSamples", 32}}}}}});
    DofProbe dof("dof");
    // Read from the script, maxSamples is held as a double and maxRadius as 0.05f widened, while
    // downsampleFactor stays an int.
    EXPECT_EQ(std::get<double>(dof.variables.at("maxSamples")), 32.0);
    EXPECT_EQ(std::get<double>(dof.variables.at("maxRadius")), static_cast<double>(0.05f));
    EXPECT_EQ(std::get<int>(dof.variables.at("downsampleFactor")), 2);
}
