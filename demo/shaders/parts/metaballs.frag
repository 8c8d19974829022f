#version 450 core
// Metaballs: a cluster of blobs melting into each other, carried ahead of the camera along
// the flight path, over a glossy tiled floor that scrolls by.

in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 fragAttrib;

uniform float g_time;
uniform vec3 g_origin;
uniform vec3 g_target;
uniform mat4 m_view;
uniform mat4 m_proj;
uniform vec2 g_projectionParams;
uniform ivec3 g_resolution;

// The planes the depth of field reads the depth with.
const float nearPlane = 0.1;
const float farPlane = 100.0;

float smin(float a, float b, float k) {
    float h = clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
    return mix(b, a, h) - k * h * (1.0 - h);
}

float hash1(float n) {
    return fract(sin(n) * 43758.5453);
}

// Seven blobs on tangled orbits around a centre ahead of the eye; id 0 for the blobs, 1 for the
// floor.
float scene(vec3 p, out float id) {
    vec3 forward = normalize(g_target - g_origin);
    vec3 center = g_origin + forward * 9.0;
    float d = 1e9;
    for (int i = 0; i < 7; ++i) {
        float seed = float(i) * 1.37;
        vec3 phase = vec3(hash1(seed), hash1(seed + 1.7), hash1(seed + 3.1)) * 6.2831;
        vec3 speed = 0.5 + vec3(hash1(seed + 5.3), hash1(seed + 7.9), hash1(seed + 2.3));
        vec3 c = center + 2.2 * sin(g_time * speed + phase);
        d = smin(d, length(p - c) - (0.8 + 0.5 * hash1(seed + 9.0)), 1.4);
    }
    float floorDist = p.y + 4.0;
    id = d < floorDist ? 0.0 : 1.0;
    return min(d, floorDist);
}

float scene(vec3 p) {
    float id;
    return scene(p, id);
}

vec3 normalAt(vec3 p) {
    const vec2 e = vec2(0.01, 0.0);
    return normalize(vec3(scene(p + e.xyy) - scene(p - e.xyy), scene(p + e.yxy) - scene(p - e.yxy),
                          scene(p + e.yyx) - scene(p - e.yyx)));
}

vec3 background(vec3 dir) {
    return mix(vec3(0.02, 0.01, 0.05), vec3(0.25, 0.05, 0.3), 0.5 + 0.5 * dir.y);
}

void main(void) {
    vec2 ndc = texCoord * 2.0 - 1.0;
    vec3 viewDir = normalize(vec3(ndc.x / m_proj[0][0], ndc.y / m_proj[1][1], -1.0));
    vec3 dir = transpose(mat3(m_view)) * viewDir;

    float t = 0.0;
    bool hit = false;
    float id = 0.0;
    for (int i = 0; i < 64; ++i) {
        float d = scene(g_origin + dir * t, id);
        if (d < 0.002 * t) {
            hit = true;
            break;
        }
        t += d;
        if (t > 60.0)
            break;
    }

    vec3 color = background(dir);
    float viewDepth = farPlane;
    vec3 n = vec3(0.0);
    if (hit) {
        vec3 p = g_origin + dir * t;
        n = normalAt(p);
        vec3 light = normalize(vec3(0.4, 0.8, -0.3));
        vec3 base = 0.5 + 0.5 * cos(vec3(0.0, 2.1, 4.2) + dot(n, vec3(1.5)) + g_time * 0.3);
        if (id > 0.5) {
            vec2 tile = floor(p.xz * 0.5);
            base = mod(tile.x + tile.y, 2.0) < 1.0 ? vec3(0.08, 0.05, 0.12) : vec3(0.3, 0.2, 0.4);
        }
        float diffuse = max(dot(n, light), 0.0);
        float fresnel = pow(1.0 - max(dot(n, -dir), 0.0), 4.0);
        float spec = pow(max(dot(reflect(dir, n), light), 0.0), 40.0);
        color = base * (0.15 + 0.9 * diffuse) + fresnel * vec3(0.8, 0.6, 1.0) + 2.0 * spec;
        color = mix(color, background(dir), smoothstep(20.0, 60.0, t));
        viewDepth = t * -viewDir.z;
    }
    fragColor = vec4(color, 1.0);
    fragAttrib = vec4(n, t);
    float z = clamp(viewDepth, nearPlane, farPlane);
    gl_FragDepth = farPlane / (farPlane - nearPlane) * (1.0 - nearPlane / z);
}
