#version 450 core
// Metaballs: clusters of blobs melting into each other, repeated along the flight path,
// orbiting the path so the camera weaves between them.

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
const float cellLength = 8.0;

float smin(float a, float b, float k) {
    float h = clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
    return mix(b, a, h) - k * h * (1.0 - h);
}

float hash1(float n) {
    return fract(sin(n) * 43758.5453);
}

// Five blobs per cell on orbits around the axis, a little off it, swapping sides over time.
float scene(vec3 p, out float cellId) {
    cellId = floor(p.z / cellLength);
    float d = 1e9;
    for (int j = -1; j <= 1; ++j) {
        float cell = cellId + float(j);
        for (int i = 0; i < 5; ++i) {
            float seed = cell * 7.13 + float(i) * 1.37;
            float a = g_time * (0.6 + 0.5 * hash1(seed)) + 6.2831 * hash1(seed + 3.1);
            float r = 5.0 + 0.8 * sin(g_time * 0.7 + seed);
            vec3 c = vec3(r * cos(a), r * sin(a),
                          (cell + 0.5) * cellLength + 3.0 * sin(g_time * 0.9 + seed * 2.0));
            d = smin(d, length(p - c) - (0.9 + 0.4 * hash1(seed + 9.0)), 1.6);
        }
    }
    return d;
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
        vec3 base = 0.5 + 0.5 * cos(vec3(0.0, 2.1, 4.2) + id * 0.9 + g_time * 0.3);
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
