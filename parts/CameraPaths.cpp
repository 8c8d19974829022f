/*
 * Computes camera frames for two flights from closed-form paths in time. A path function gives a
 * point for any time. The camera functions sample it at t for the eye, blended from a fixed origin
 * by m, and at t + targetLead for the target. The starfield flight also samples t - targetLead to
 * derive a roll. The view is built right-handed from eye, target and up. Every function is pure,
 * so frames can be computed in any order.
 */
#include "parts/CameraPaths.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

glm::vec3 starfieldPath(double s, float lookatRadius) {
    double x = std::cos(0.11 * s) +
               std::sin(0.4 * s) * std::cos(0.5 * s) * std::sin(0.27 * std::cos(0.43 * s));
    double y = std::cos(0.37 * s) -
               std::sin(0.4 * s) * std::cos(0.5 * s) * std::sin(0.35 * std::cos(0.57 * s));
    double z = std::cos(0.23 * s) -
               std::sin(0.5 * s) * std::cos(0.3 * s) * std::sin(0.43 * std::cos(0.72 * s));
    // The sum is evaluated in double and narrowed to float only at the end, then scaled. Each term
    // is bounded by 1, so each coordinate stays within twice lookatRadius in magnitude.
    return glm::vec3(glm::dvec3(x, y, z)) * lookatRadius;
}

glm::vec3 amigafieldPath(double s) {
    double x = 0.5 * std::sin(1.37 * s) * std::cos(1.42 * s) * std::sin(0.47 * std::cos(2.43 * s)) +
               0.01 * std::cos(0.41 * s);
    double y = 0.5 * std::sin(1.27 * s) * std::cos(1.26 * s) * std::sin(0.25 * std::cos(2.57 * s)) +
               0.01 * std::cos(0.53 * s);
    // z is fixed, so this path moves only in the x-y plane, and each of x and y stays within 0.51
    // in magnitude.
    return glm::vec3(glm::dvec3(x, y, -40.0));
}

float amigafieldOriginZ(double z) {
    double z4 = z * z * z * z;
    // At z = 0 this gives 10, and at z = 1 or -1 it gives -15. For z = 0.5, z4 = 0.0625, and the
    // result is -0.9375 + 9.375 = 8.4375.
    return static_cast<float>(-15.0 * z4 + 10.0 * (1.0 - z4));
}

float starfieldRollAngle(const glm::vec3& eye, const glm::vec3& ahead, const glm::vec3& behind,
                         const glm::vec2& rollVelocity) {
    // Both unit directions are scaled by ry, so the dot product is the cosine of their angle times
    // ry squared; for ry = 1 it is the plain cosine.
    float cosine = glm::dot(rollVelocity.y * glm::normalize(ahead - eye),
                            rollVelocity.y * glm::normalize(behind - eye));
    // Rounding can push the product of unit vectors just past 1, where acos has no value.
    return std::acos(std::clamp(cosine, -1.0f, 1.0f)) * rollVelocity.x;
}

CameraFrame starfieldCamera(double t, const glm::vec3& origin, float m, float lookatRadius,
                            float targetLead, const glm::vec2& rollVelocity) {
    CameraFrame frame;
    frame.target = starfieldPath(t + targetLead, lookatRadius);
    // m = 0 leaves the eye at origin and m = 1 puts it on the path at time t, while the target
    // always stays on the path.
    frame.eye = glm::mix(origin, starfieldPath(t, lookatRadius), m);
    // The point as far behind on the path as the target is ahead; the roll is the angle between
    // the directions to it and to the target.
    glm::vec3 behind = starfieldPath(t - targetLead, lookatRadius);
    float angle = starfieldRollAngle(frame.eye, frame.target, behind, rollVelocity);
    // The up vector turns in the y-z plane by the roll angle: angle 0 gives (0, 1, 0) and angle
    // pi/2 gives (0, 0, 1).
    frame.up = glm::vec3(0.0f, std::cos(angle), std::sin(angle));
    frame.view = glm::lookAtRH(frame.eye, frame.target, frame.up);
    return frame;
}

CameraFrame amigafieldCamera(double t, const glm::vec3& origin, float m, float targetLead) {
    CameraFrame frame;
    frame.target = amigafieldPath(t + targetLead);
    frame.eye = glm::mix(origin, amigafieldPath(t), m);
    frame.up = glm::vec3(0.0f, 1.0f, 0.0f);
    frame.view = glm::lookAtRH(frame.eye, frame.target, frame.up);
    return frame;
}

glm::mat4 fieldProjection(float fovRadians, float aspect) {
    return glm::perspectiveRH_ZO(fovRadians, aspect, 0.001f, 100.0f);
}
