#version 450 core
// Backdrop of the sprite fields: a dim sky with drifting stripes around the camera. The stage's
// triangle lies at the far plane, which the cleared depth rejects, so the shader writes a depth
// just in front of it.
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

    vec3 sky = mix(vec3(0.02, 0.03, 0.08), vec3(0.10, 0.05, 0.16), 0.5 + 0.5 * ray.y);
    float band = dot(ray, normalize(vec3(0.3, 1.0, 0.2))) * 24.0 + g_time * 0.7 +
                 0.05 * length(g_origin);
    float stripes = smoothstep(0.55, 1.0, 0.5 + 0.5 * sin(band));
    vec3 stripeColour = vec3(0.25, 0.55, 0.9) * (0.6 + 0.4 * sin(g_time * 0.5 + ray.x * 3.0));
    fragColor = vec4(sky + stripes * g_stripes_strength * stripeColour, 1.0);
    gl_FragDepth = 0.9999;
}
