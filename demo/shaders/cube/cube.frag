#version 450 core
// Equirectangular look-up: longitude along u (0 at -X, through +Z), latitude along v (1 up).

in vec3 direction;
in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D t_texture;

const float pi = 3.14159265358979;

void main() {
    vec3 d = normalize(direction);
    vec2 uv = vec2(atan(d.z, d.x) / (2.0 * pi) + 0.5, asin(clamp(d.y, -1.0, 1.0)) / pi + 0.5);
    // The longitude wraps at the seam: take the short way round for the mip level's gradients.
    vec2 dx = dFdx(uv), dy = dFdy(uv);
    dx.x -= round(dx.x);
    dy.x -= round(dy.x);
    fragColor = vec4(textureGrad(t_texture, uv, dx, dy).rgb, 1.0);
}
