#version 450 core
// Greetings background: an endless field of glowing grid lines below and above, scrolling up
// with the cards, behind everything (depth 1) so the cards always draw over it.

in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 fragAttrib;

uniform float g_time;
uniform vec3 g_origin;
uniform float g_tanfov;
uniform vec3 g_target;
uniform mat4 m_view;
uniform mat4 m_proj;
uniform vec2 g_projectionParams;
uniform ivec3 g_resolution;

float grid(vec2 uv) {
    vec2 g = abs(fract(uv) - 0.5);
    return smoothstep(0.45, 0.5, max(g.x, g.y));
}

void main(void) {
    vec2 ndc = texCoord * 2.0 - 1.0;
    vec3 viewDir = normalize(vec3(ndc.x / m_proj[0][0], ndc.y / m_proj[1][1], -1.0));
    vec3 dir = transpose(mat3(m_view)) * viewDir;

    // A wall of cells behind the cards, and the tunnel walls left and right of it.
    vec3 color = mix(vec3(0.05, 0.0, 0.1), vec3(0.0, 0.05, 0.15), texCoord.y);
    float wallZ = -14.0;
    if (dir.z < 0.0) {
        float t = (wallZ - g_origin.z) / dir.z;
        vec3 p = g_origin + dir * t;
        vec2 uv = p.xy * 0.5 + vec2(0.0, -0.25 * g_time);
        float pulse = 0.5 + 0.5 * sin(g_time * 2.0 + floor(uv.y) * 0.7 + floor(uv.x) * 1.3);
        vec3 tint = 0.5 + 0.5 * cos(vec3(0.0, 2.0, 4.0) + floor(uv.y) * 0.3 + g_time * 0.5);
        color += tint * (0.1 * pulse + 0.6 * grid(uv)) * exp(-0.03 * t);
    }
    float side = abs(dir.x) > 1e-4 ? (sign(dir.x) * 9.0 - g_origin.x) / dir.x : -1.0;
    if (side > 0.0) {
        vec3 p = g_origin + dir * side;
        vec2 uv = p.zy * 0.5 + vec2(0.0, -0.25 * g_time);
        color += vec3(0.3, 0.6, 1.0) * 0.5 * grid(uv) * exp(-0.05 * side);
    }
    fragColor = vec4(color, 1.0);
    fragAttrib = vec4(dir, 0.0);
    gl_FragDepth = 1.0;
}
