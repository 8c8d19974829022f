#include "parts/RaymarcherCamera.h"

#include <glm/ext/matrix_clip_space.hpp>

#include <cmath>

namespace {

// Narrowest field of view handed to the projection: about a twentieth of a degree.
constexpr float minimumFov = 1e-3f;

bool isFinite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r]))
                return false;
    return true;
}

// The weave shared by both cameras; `speed` is the forward speed, `wobble` the eye's forward
// swing.
RaymarcherCamera weave(double t, double speed, double wobble) {
    RaymarcherCamera camera;
    camera.eye =
        glm::vec3(glm::dvec3(2.0 * std::sin(0.8 * t), 2.0 * std::cos(0.7 * t),
                             speed * t - 13.0 + wobble * std::sin(0.94 * t) * std::sin(0.44 * t)));
    camera.target = glm::vec3(glm::dvec3(4.0 * std::cos(1.1 * t) * std::sin(0.9 * t) + 2.0,
                                         2.0 * std::cos(0.5 * t), speed * t - 10.0));
    return camera;
}

} // namespace

RaymarcherCamera flyingCamera(double time) {
    return weave(time, 12.0, 6.0);
}

RaymarcherCamera ringsCamera(double time, float angle) {
    RaymarcherCamera camera = weave(time, 18.0, 4.0);
    camera.up = glm::vec3(std::cos(angle), std::sin(angle), 0.0f);
    return camera;
}

float raymarcherFov(glm::vec2 projection) {
    // Not 2 pi: the factor is part of the look of the productions made with it.
    return projection.x * 2.0f * 3.4159265f;
}

glm::mat4 raymarcherProjection(glm::vec2 projection, glm::ivec3 size) {
    float width = static_cast<float>(size.x > 0 ? size.x : 1);
    float height = static_cast<float>(size.y > 0 ? size.y : 1);
    float fov = raymarcherFov(projection);
    // A field of view must be positive: a negative one (a negative "rings#proj.x") would turn
    // the picture upside down and fails perspectiveFov's precondition. Written so that NaN
    // falls back as well.
    if (!(fov >= minimumFov) || !std::isfinite(fov))
        fov = minimumFov;
    glm::mat4 proj = glm::perspectiveFovRH_ZO(fov, width, height, 0.1f, 300.0f);
    // Half-angles at multiples of pi (fov near 2 pi, 4 pi ...) blow up the same way.
    if (!isFinite(proj))
        proj = glm::perspectiveFovRH_ZO(minimumFov, width, height, 0.1f, 300.0f);
    return proj;
}
