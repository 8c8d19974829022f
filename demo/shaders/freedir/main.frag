#version 450 core
// Free-direction planes: a floor and a ceiling textured with the image, seen by a camera that
// turns and flies with time; g_sync pulses the light. Distant texels fade into black.
in vec2 texCoord;
out vec4 fragColor;
uniform float g_time;
uniform sampler2D t_texture0;
uniform float g_sync;
uniform ivec3 g_resolution;

void main() {
    vec2 ndc = texCoord * 2.0 - 1.0;
    ndc.x *= float(g_resolution.x) / float(max(g_resolution.y, 1));
    float yaw = 0.3 * g_time + 0.4 * sin(g_time * 0.21);
    float pitch = 0.25 * sin(g_time * 0.37);
    vec3 ray = normalize(vec3(ndc, 1.4));
    ray.yz = mat2(cos(pitch), sin(pitch), -sin(pitch), cos(pitch)) * ray.yz;
    ray.xz = mat2(cos(yaw), sin(yaw), -sin(yaw), cos(yaw)) * ray.xz;

    float distance = 1.0 / max(abs(ray.y), 0.02);
    vec2 uv = ray.xz * distance * 0.25 + vec2(0.0, g_time * 0.4);
    vec3 colour = texture(t_texture0, uv).rgb;
    float fog = exp(-0.08 * distance);
    float light = 1.0 + 2.0 * clamp(g_sync, 0.0, 4.0);
    fragColor = vec4(colour * fog * light, 1.0);
}
