#pragma once

#include <glm/glm.hpp>

// Camera flights of the starfield and amigafield parts: closed-form paths in time, the eye
// blended between a tracked origin and the path, and the view and projection matrices.

// The eye, the point it looks at, its up vector and the view matrix of one frame.
struct CameraFrame {
    glm::vec3 eye;
    glm::vec3 target;
    glm::vec3 up;
    glm::mat4 view;
};

// The starfield path at time s, computed in double and scaled by the look-at radius.
glm::vec3 starfieldPath(double s, float lookatRadius);

// The amigafield path at time s: a slow wobble at z = -40, unscaled.
glm::vec3 amigafieldPath(double s);

// The amigafield origin's z from "starfield#origin.z": mix(-15, 10, 1 - z^4).
float amigafieldOriginZ(double z);

// Roll angle of the starfield camera: the angle between the directions to the path
// targetLead ahead and behind, each scaled by ry, times rx.
float starfieldRollAngle(const glm::vec3& eye, const glm::vec3& ahead, const glm::vec3& behind,
                         const glm::vec2& rollVelocity);

// The starfield frame: the eye mixed from origin to the path by m, looking targetLead seconds
// ahead on the path, rolled by the angle above.
CameraFrame starfieldCamera(double t, const glm::vec3& origin, float m, float lookatRadius,
                            float targetLead, const glm::vec2& rollVelocity);

// The amigafield frame: the same blend on its own path, upright.
CameraFrame amigafieldCamera(double t, const glm::vec3& origin, float m, float targetLead);

// Right-handed zero-to-one projection with the field of view in radians, planes 0.001 to 100.
glm::mat4 fieldProjection(float fovRadians, float aspect);
