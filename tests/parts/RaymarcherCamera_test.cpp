/*
 * Checks the raymarcher's camera helpers against worked values: flyingCamera and ringsCamera give
 * eye, target and up for a time and a roll, and raymarcherFov and raymarcherProjection turn a
 * projection x and a framebuffer size into an angle and a zero-to-one depth perspective matrix.
 * The projection must stay finite for degenerate input and fall back to a 1e-3 angle when x is not
 * positive or is NaN.
 */
#include "parts/RaymarcherCamera.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Compares component by component within 1e-4, naming the case and component on failure.
void expectNear(glm::vec3 actual, glm::vec3 expected, const char* what) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << what << " component " << i;
}

// False at the first NaN or infinite entry, true otherwise.
bool isFinite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r]))
                return false;
    return true;
}

TEST(RaymarcherCamera, FlyingAndRingsCamerasAtWorkedTimes) {
    struct Case {
        const char* name;
        RaymarcherCamera camera;
        glm::vec3 eye, target, up;
    };
    const Case cases[] = {
        {"flying t=0", flyingCamera(0.0), {0, 2, -13}, {2, 2, -10}, {0, 1, 0}},
        {"rings t=0", ringsCamera(0.0, 0.0f), {0, 2, -13}, {2, 2, -10}, {1, 0, 0}},
        {"flying t=1",
         flyingCamera(1.0),
         {1.4347f, 1.5297f, 1.0638f},
         {3.4213f, 1.7552f, 2.0f},
         {0, 1, 0}},
        {"rings t=1",
         ringsCamera(1.0, 0.0f),
         {1.4347f, 1.5297f, 6.3759f},
         {3.4213f, 1.7552f, 8.0f},
         {1, 0, 0}},
        {"rings rolled a quarter turn",
         ringsCamera(0.0, 1.5707963f),
         {0, 2, -13},
         {2, 2, -10},
         {0, 1, 0}},
    };
    for (const auto& c : cases) {
        expectNear(c.camera.eye, c.eye, c.name);
        expectNear(c.camera.target, c.target, c.name);
        expectNear(c.camera.up, c.up, c.name);
    }
}

TEST(RaymarcherCamera, AdvancesAlongZAtItsSpeed) {
    // The base line of the eye (without its forward swing) and the target 3 units ahead of it.
    EXPECT_NEAR(flyingCamera(10.0).target.z - flyingCamera(9.0).target.z, 12.0f, 1e-3);
    // 12 units a second for the flying camera, 18 for rings.
    EXPECT_NEAR(ringsCamera(10.0, 0.0f).target.z - ringsCamera(9.0, 0.0f).target.z, 18.0f, 1e-3);
}

TEST(RaymarcherCamera, FieldOfViewFromProjectionX) {
    // These fit the angle being x times 6.831853, e.g. 0.1 gives 0.6831853; the second component,
    // 0.5 or 0.0, does not change it.
    EXPECT_NEAR(raymarcherFov({0.1f, 0.5f}), 0.6831853f, 1e-6);
    EXPECT_NEAR(raymarcherFov({0.5f, 0.0f}), 3.4159265f, 1e-6);
    // Same matrix as perspectiveFov with that angle, planes 0.1 and 300, zero-to-one depth.
    glm::mat4 expected = glm::perspectiveFovRH_ZO(0.6831853f, 160.0f, 90.0f, 0.1f, 300.0f);
    glm::mat4 actual = raymarcherProjection({0.1f, 0.5f}, {160, 90, 1});
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_FLOAT_EQ(actual[c][r], expected[c][r]) << c << "," << r;
}

TEST(RaymarcherCamera, ProjectionStaysFiniteForDegenerateFieldsOfView) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0: a missing "rings#proj.x" track; 2 pi / 6.83: half-angle pi.
    for (float x : {0.0f, -0.0f, 1e-9f, nan, inf, -inf, 6.2831853f / 6.831853f, 1e30f}) {
        glm::mat4 proj = raymarcherProjection({x, 0.5f}, {160, 90, 1});
        EXPECT_TRUE(isFinite(proj)) << "projection.x " << x;
    }
    // An empty framebuffer size does not divide by zero either.
    EXPECT_TRUE(isFinite(raymarcherProjection({0.1f, 0.5f}, {0, 0, 0})));
}

TEST(RaymarcherCamera, NonPositiveOrNaNFieldOfViewFallsBackToTheNarrowOne) {
    const glm::mat4 narrow = glm::perspectiveFovRH_ZO(1e-3f, 160.0f, 90.0f, 0.1f, 300.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Negative "rings#proj.x" values would hand perspectiveFov a negative angle (its assert in
    // a Debug build, an upside-down picture otherwise).
    for (float x : {0.0f, -0.0f, -1e-9f, -0.1f, -0.5f, -1e30f, nan, -nan}) {
        glm::mat4 proj = raymarcherProjection({x, 0.5f}, {160, 90, 1});
        // [1][1] is the vertical scale; a negative one would turn the picture upside down.
        EXPECT_GT(proj[1][1], 0.0f) << "projection.x " << x << " flips the picture";
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_FLOAT_EQ(proj[c][r], narrow[c][r]) << "projection.x " << x;
    }
}

} // namespace
