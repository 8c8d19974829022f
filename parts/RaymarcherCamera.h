#pragma once

#include <glm/glm.hpp>

// Camera of one raymarcher frame: where the eye is, what it looks at, and which way is up.
struct RaymarcherCamera {
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
};

// The metaballs and twister camera: flies along +z at 12 units a second, weaving in x and y.
RaymarcherCamera flyingCamera(double time);
// The rings camera: the same weave at 18 units a second, rolled by `angle` radians.
RaymarcherCamera ringsCamera(double time, float angle);

// Vertical field of view in radians from the "projection" value: x times 6.831853.
float raymarcherFov(glm::vec2 projection);
// perspectiveFov (zero-to-one depth, planes 0.1 and 300) over the framebuffer size. A field of
// view at or near zero (a missing "rings#proj.x" track) would give infinite scale factors, a
// negative one an upside-down picture, and a NaN one a NaN matrix, so such a view falls back to
// a very narrow but finite one.
glm::mat4 raymarcherProjection(glm::vec2 projection, glm::ivec3 size);
