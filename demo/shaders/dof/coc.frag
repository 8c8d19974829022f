#version 450 core
// Depth of field, circle of confusion: the scene colour (shrunk to the working size) with the
// signed blur size in alpha, -1 (near) to 1 (far), 0 in focus.

in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D t_color;
uniform sampler2D t_depth;
uniform vec2 g_pixelSize;
uniform float g_maxRadius;
uniform vec2 g_projPlanes;
uniform float g_focusScale;
uniform float g_oneOverFocusPoint;
uniform vec2 g_srcResolution;
uniform vec2 g_dstResolution;

float viewDistance(float depth) {
    // Perspective depth with a zero-to-one range back to the distance from the eye.
    float n = g_projPlanes.x, f = g_projPlanes.y;
    return n * f / max(f - depth * (f - n), 1e-6);
}

void main(void) {
    vec3 c = texture(t_color, texCoord).rgb;
    if (g_srcResolution.x > 1.5 * g_dstResolution.x) {
        // Shrinking: average the source pixels under this one.
        vec2 s = 0.25 / g_dstResolution;
        c = 0.25 * (texture(t_color, texCoord + vec2(-s.x, -s.y)).rgb +
                    texture(t_color, texCoord + vec2(s.x, -s.y)).rgb +
                    texture(t_color, texCoord + vec2(-s.x, s.y)).rgb +
                    texture(t_color, texCoord + vec2(s.x, s.y)).rgb);
    }
    float z = viewDistance(texture(t_depth, texCoord).r);
    // A focus point of 0 gives an infinite reciprocal; keep it finite so a zero scale stays 0.
    float invFocus = min(g_oneOverFocusPoint, 1e6);
    float coc = clamp((invFocus - 1.0 / z) * g_focusScale, -1.0, 1.0);
    fragColor = vec4(c, coc);
}
