#version 450 core
// Animates the fog: every point gets a fixed random home in a box around the origin, drifts
// along z with time and wraps, and is written projected (clip space) with its colour.
layout(local_size_x = 64) in;

struct FogPoint {
    vec4 clipPosition; // attribute 0
    vec4 colour;       // attribute 1: rgb, a = brightness
};
layout(std430, binding = 0) buffer FogPoints {
    FogPoint points[];
};

uniform float g_time;
uniform mat4 m_view;
uniform mat4 m_proj;

vec3 hash3(uint n) {
    n = (n << 13u) ^ n;
    n = n * (n * n * 15731u + 789221u) + 1376312589u;
    uvec3 k = n * uvec3(n, n * 16807u, n * 48271u);
    return vec3((k >> 8u) & uvec3(0x7fffffu)) / float(0x7fffff);
}

void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= uint(points.length())) {
        return;
    }
    vec3 home = hash3(i) * 2.0 - 1.0;
    vec3 world = home * vec3(30.0, 30.0, 30.0);
    world.z = mod(world.z + g_time * 2.0 + 30.0, 60.0) - 30.0;
    world.xy += 0.5 * vec2(sin(g_time * 0.3 + home.z * 6.0), cos(g_time * 0.4 + home.x * 6.0));
    vec3 tint = mix(vec3(0.4, 0.6, 1.0), vec3(1.0, 0.5, 0.8), hash3(i + 7919u).x);
    float brightness = 0.05 + 0.1 * hash3(i * 3u + 1u).y;
    points[i].clipPosition = m_proj * m_view * vec4(world, 1.0);
    points[i].colour = vec4(tint, brightness);
}
