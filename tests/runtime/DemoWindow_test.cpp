/*
 * Checks DemoWindow's viewport arithmetic without opening a window. Framebuffer sizes are fed
 * straight to updateViewport, then the letterbox, viewport scale, render size and defaults are
 * read back. Each case uses a fresh window from windowWithAspect with only its aspect set.
 */
#include "runtime/DemoWindow.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct LetterboxCase {
    int width, height;
    double aspect;
    glm::ivec4 viewport;
};

DemoWindow windowWithAspect(double aspect) {
    DemoWindow w;
    w.aspect = aspect;
    return w;
}

} // namespace

// 2560x1080 at 16:9 is bound by height: 1080*16/9 = 1920 wide, with (2560-1920)/2 = 320 on the
// left. 1920x1080 at 2.35 is bound by width: 1920/2.35 = 817 high, with (1080-817)/2 = 131 above.
// A zero side gives an empty rectangle centred in the other.
TEST(DemoWindow, LetterboxIsTheLargestCentredRectangleOfTheAspect) {
    const LetterboxCase cases[] = {
        {1920, 1080, 16.0 / 9.0, {0, 0, 1920, 1080}},
        {2560, 1080, 16.0 / 9.0, {320, 0, 1920, 1080}},
        {1280, 1024, 4.0 / 3.0, {0, 32, 1280, 960}},
        {1920, 1080, 2.35, {0, 131, 1920, 817}},
        {1081, 1080, 1.0, {0, 0, 1080, 1080}}, // odd margin truncates toward zero
        {0, 0, 16.0 / 9.0, {0, 0, 0, 0}},      // minimised
        {800, 0, 16.0 / 9.0, {400, 0, 0, 0}},  // zero height: infinite ratio
        {0, 600, 16.0 / 9.0, {0, 300, 0, 0}},
    };
    for (const auto& c : cases) {
        DemoWindow w = windowWithAspect(c.aspect);
        w.updateViewport(c.width, c.height);
        EXPECT_EQ(w.getViewport(), c.viewport) << c.width << "x" << c.height << " @" << c.aspect;
        EXPECT_EQ(w.getViewportSize(), glm::ivec2(c.viewport.z, c.viewport.w));
        // getRect stays the whole framebuffer whatever the letterbox.
        EXPECT_EQ(w.getRect(), glm::ivec4(0, 0, c.width, c.height));
    }
}

TEST(DemoWindow, RatioWithoutLetterboxUsesTheWholeFramebuffer) {
    // "aspect_y" 0 gives an infinite or NaN ratio, a non-positive "aspect_x" a ratio <= 0.
    const double inf = std::numeric_limits<double>::infinity();
    const double bad[] = {0.0, -16.0 / 9.0, inf, -inf, std::numeric_limits<double>::quiet_NaN()};
    // Any ratio that is not finite and positive falls back to the full framebuffer, zero sizes
    // included.
    for (double aspect : bad) {
        for (glm::ivec2 fb : {glm::ivec2(1920, 1080), glm::ivec2(0, 0), glm::ivec2(800, 0)}) {
            DemoWindow w = windowWithAspect(aspect);
            w.updateViewport(fb.x, fb.y);
            EXPECT_EQ(w.getViewport(), glm::ivec4(0, 0, fb.x, fb.y)) << aspect;
        }
    }
}

// Viewport scale is the letterboxed size over viewportSizeAtOpen, times setScale. Render size is
// the letterboxed size times the scale, truncated: 1001x563 letterboxes to 1000x563, giving
// 300x168 at 0.3.
TEST(DemoWindow, ViewportScaleAndRenderSizeFollowResizesAgainstTheSizeAtOpen) {
    struct Case {
        glm::ivec2 resized;
        float scale;
        glm::vec2 viewportScale;
        glm::ivec2 renderSize;
    };
    const Case cases[] = {
        {{960, 540}, 1.0f, {0.5f, 0.5f}, {960, 540}},
        {{1920, 1080}, 1.0f, {1.0f, 1.0f}, {1920, 1080}},
        {{2560, 1080}, 1.0f, {1.0f, 1.0f}, {1920, 1080}}, // wider window, same letterbox
        {{1920, 1080}, 0.5f, {0.5f, 0.5f}, {960, 540}},
        {{1001, 563}, 0.3f, {1000 * 0.3f / 1920, 563 * 0.3f / 1080}, {300, 168}}, // 1000x563
    };
    for (const auto& c : cases) {
        DemoWindow w = windowWithAspect(16.0 / 9.0);
        w.updateViewport(1920, 1080);
        // viewportSizeAtOpen is a public field, set here to the 1920x1080 letterbox so that later
        // scales are measured against it.
        w.viewportSizeAtOpen = w.getViewportSize();
        w.setScale(c.scale);
        w.updateViewport(c.resized.x, c.resized.y);
        EXPECT_FLOAT_EQ(w.getViewportScale().x, c.viewportScale.x) << c.resized.x;
        EXPECT_FLOAT_EQ(w.getViewportScale().y, c.viewportScale.y) << c.resized.x;
        EXPECT_EQ(w.getRenderSize(), c.renderSize) << c.resized.x;
        EXPECT_FLOAT_EQ(w.getScale(), c.scale);
    }
}

TEST(DemoWindow, StartsWithoutWindowAndDestroyBeforeOpenIsHarmless) {
    DemoWindow w;
    EXPECT_EQ(w.getHandle(), nullptr);
    EXPECT_EQ(w.refreshRate, -1);
    EXPECT_FALSE(w.isVideoExport());
    w.windowed = true;
    EXPECT_TRUE(w.getSettings().windowed);
    w.destroy();
    EXPECT_EQ(w.getHandle(), nullptr);
}
