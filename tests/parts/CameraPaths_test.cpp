/*
 * Checks the camera functions of the starfield and amigafield parts against worked values. These
 * cover path points at chosen times and the amigafield origin depth. They also cover how a blend
 * value moves the eye from a fixed origin onto the path while the target looks ahead along it. The
 * bounds of the starfield roll, its coincident-direction case and the field projection are checked
 * as well.
 */
#include "parts/CameraPaths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares one component at a time so a failure names the axis.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "component " << c;
}

TEST(CameraPaths, WorkedValues) {
    expectNear(starfieldPath(0.0, 10.0f), {10.0f, 10.0f, 10.0f});
    expectNear(starfieldPath(0.0, 1.0f), {1.0f, 1.0f, 1.0f});
    // At time 0 the starfield path is the scale on every axis. The amigafield path sits at depth
    // -40, and its z stays there at any time.
    expectNear(amigafieldPath(0.0), {0.01f, 0.01f, -40.0f});
    // A later point, worked by hand from the formulas.
    double s = 3.0;
    glm::vec3 expected(
        std::cos(0.33) + std::sin(1.2) * std::cos(1.5) * std::sin(0.27 * std::cos(1.29)),
        std::cos(1.11) - std::sin(1.2) * std::cos(1.5) * std::sin(0.35 * std::cos(1.71)),
        std::cos(0.69) - std::sin(1.5) * std::cos(0.9) * std::sin(0.43 * std::cos(2.16)));
    expectNear(starfieldPath(s, 10.0f), expected * 10.0f, 1e-4f);
    EXPECT_EQ(amigafieldPath(12.3).z, -40.0f);
}

TEST(CameraPaths, AmigafieldOriginDepth) {
    EXPECT_FLOAT_EQ(amigafieldOriginZ(0.0), 10.0f);
    EXPECT_FLOAT_EQ(amigafieldOriginZ(1.0), -15.0f);
    EXPECT_FLOAT_EQ(amigafieldOriginZ(-1.0), -15.0f);
    // At 0.5 the weight on -15 is 0.0625, which is 0.5 to the fourth power; both 1 and -1 give the
    // full -15.
    EXPECT_FLOAT_EQ(amigafieldOriginZ(0.5), -15.0f * 0.0625f + 10.0f * 0.9375f);
}

TEST(CameraPaths, EyeBlendsFromOriginToPathAndTargetLeads) {
    glm::vec3 origin(1.0f, -2.0f, 12.0f);
    const glm::vec2 roll(1.0f, 0.4f);
    for (double t : {0.0, 2.5, 17.0}) {
        // Blend 0 keeps the eye at the origin, 1 puts it on the path at t, and 0.5 puts it
        // halfway. In every case the target is the path 2.6 s ahead.
        CameraFrame still = starfieldCamera(t, origin, 0.0f, 10.0f, 2.6f, roll);
        expectNear(still.eye, origin);
        expectNear(still.target, starfieldPath(t + 2.6, 10.0f), 1e-4f);
        CameraFrame riding = starfieldCamera(t, origin, 1.0f, 10.0f, 2.6f, roll);
        expectNear(riding.eye, starfieldPath(t, 10.0f), 1e-4f);
        CameraFrame half = starfieldCamera(t, origin, 0.5f, 10.0f, 2.6f, roll);
        expectNear(half.eye, 0.5f * (origin + starfieldPath(t, 10.0f)), 1e-4f);

        CameraFrame amiga = amigafieldCamera(t, origin, 0.0f, 1.6f);
        expectNear(amiga.eye, origin);
        expectNear(amiga.target, amigafieldPath(t + 1.6), 1e-5f);
        expectNear(amiga.up, {0.0f, 1.0f, 0.0f});
        expectNear(amigafieldCamera(t, origin, 1.0f, 1.6f).eye, amigafieldPath(t), 1e-5f);
    }
}

TEST(CameraPaths, RollStaysWithinTheScaledRange) {
    // With ry = 0.4 the acos argument lies within +-0.16.
    for (double t = 0.0; t < 60.0; t += 1.37) {
        for (float m : {0.0f, 1.0f}) {
            CameraFrame frame =
                starfieldCamera(t, {0.0f, 0.0f, 5.0f}, m, 10.0f, 2.6f, {1.0f, 0.4f});
            // The up vector's angle in the y-z plane must stay between acos(0.16) = 1.4101 and
            // acos(-0.16) = 1.7315.
            float angle = std::atan2(frame.up.z, frame.up.y);
            EXPECT_GE(angle, 1.4101f - 1e-4f) << t;
            EXPECT_LE(angle, 1.7315f + 1e-4f) << t;
            EXPECT_NEAR(glm::length(frame.up), 1.0f, 1e-5f);
        }
    }
}

TEST(CameraPaths, RollOfCoincidentDirectionsIsDefined) {
    // Full scale: the two unit directions are equal, and rounding may put their product past 1.
    for (float x : {0.1f, 0.3f, 0.7f, 1.3f}) {
        glm::vec3 point(x, 3.0f * x, 7.0f);
        // With both directions equal, acos of a product just above 1 would be NaN, so the test
        // asks for an angle near 0.
        float angle = starfieldRollAngle({0.0f, 0.0f, 0.0f}, point, point, {1.0f, 1.0f});
        EXPECT_FALSE(std::isnan(angle));
        EXPECT_NEAR(angle, 0.0f, 1e-3f);
    }
}

TEST(CameraPaths, ProjectionTakesTheFieldOfViewInRadians) {
    glm::mat4 proj = fieldProjection(45.0f, 16.0f / 9.0f);
    // A field of view of 45 read as radians gives tan(22.5) ≈ 0.5578517, and proj[1][1] is its
    // inverse. proj[0][0] divides that by the 16:9 aspect.
    EXPECT_NEAR(proj[1][1], 1.0f / 0.5578517f, 1e-4f);
    EXPECT_NEAR(proj[0][0], proj[1][1] * 9.0f / 16.0f, 1e-4f);
    // Zero-to-one depth: the near plane maps to 0 and the far plane to 1.
    glm::vec4 nearPoint = proj * glm::vec4(0.0f, 0.0f, -0.001f, 1.0f);
    // The points lie 0.001 and 100 in front of the camera, the near and far planes these checks
    // expect.
    glm::vec4 farPoint = proj * glm::vec4(0.0f, 0.0f, -100.0f, 1.0f);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0f, 1e-5f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5f);
}

} // namespace
