#version 450 core
// Backdrop of the amigafield: a red and white checkered floor and ceiling under a purple haze,
// scrolling with time. The stage's triangle lies at the far plane, which the cleared depth
// rejects, so the shader writes a depth just in front of it.
in vec2 texCoord;
out vec4 fragColor;
uniform float g_time;
uniform float g_stripes_strength;
uniform float g_tanfov;
uniform vec3 g_origin;
uniform ivec2 g_resolution;
uniform mat4 m_viewInv; // the view matrix itself: its transpose turns view rays into world rays
uniform mat4 m_proj;

void main() {
    vec2 ndc = texCoord * 2.0 - 1.0;
    float aspect = float(g_resolution.x) / float(max(g_resolution.y, 1));
    vec3 rayView = normalize(vec3(ndc.x * aspect * g_tanfov, ndc.y * g_tanfov, -1.0));
    vec3 ray = transpose(mat3(m_viewInv)) * rayView;

    vec3 haze = mix(vec3(0.12, 0.04, 0.2), vec3(0.3, 0.1, 0.35), 1.0 - abs(ray.y));
    // Planes at y = -8 and y = +8 around the eye.
    float distance = (8.0 + sign(ray.y) * g_origin.y) / max(abs(ray.y), 1e-3);
    vec2 cell = (g_origin.xz + ray.xz * distance) * 0.25 + vec2(0.0, g_time * 2.0);
    float checker = mod(floor(cell.x) + floor(cell.y), 2.0);
    vec3 floorColour = mix(vec3(0.9, 0.1, 0.1), vec3(0.95), checker);
    float fade = exp(-0.02 * distance) * (0.3 + 0.7 * g_stripes_strength);
    fragColor = vec4(0.35 * mix(haze, floorColour, fade), 1.0);
    gl_FragDepth = 0.9999;
}
