#version 450 core
// Rings: a tunnel of tori along the flight path, each tilted and spinning on its own, glowing
// in bands of colour that run down the tunnel.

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

const float nearPlane = 0.1;
const float farPlane = 100.0;
const float spacing = 3.0;

mat2 rot(float a) {
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

float ring(vec3 p, float index) {
    // Tilt around x and y by an amount that changes from ring to ring and over time.
    p.yz = rot(0.35 * sin(index * 0.7 + g_time)) * p.yz;
    p.xz = rot(0.35 * cos(index * 0.5 + 0.8 * g_time)) * p.xz;
    vec2 q = vec2(length(p.xy) - 4.2, p.z);
    return length(q) - 0.28;
}

float scene(vec3 p, out float index) {
    index = floor(p.z / spacing + 0.5);
    float d = 1e9;
    // The neighbours too: a tilted ring reaches into the next cell.
    for (int j = -1; j <= 1; ++j) {
        float i = index + float(j);
        float r = ring(p - vec3(0.0, 0.0, i * spacing), i);
        if (r < d) {
            d = r;
            index = i;
        }
    }
    return d;
}

float scene(vec3 p) {
    float i;
    return scene(p, i);
}

vec3 normalAt(vec3 p) {
    const vec2 e = vec2(0.01, 0.0);
    return normalize(vec3(scene(p + e.xyy) - scene(p - e.xyy), scene(p + e.yxy) - scene(p - e.yxy),
                          scene(p + e.yyx) - scene(p - e.yyx)));
}

void main(void) {
    vec2 ndc = texCoord * 2.0 - 1.0;
    vec3 viewDir = normalize(vec3(ndc.x / m_proj[0][0], ndc.y / m_proj[1][1], -1.0));
    vec3 dir = transpose(mat3(m_view)) * viewDir;

    float t = 0.0;
    bool hit = false;
    float index = 0.0;
    float glow = 0.0;
    for (int i = 0; i < 64; ++i) {
        float d = scene(g_origin + dir * t, index);
        glow += 0.02 / (0.05 + d * d);
        if (d < 0.002 * t) {
            hit = true;
            break;
        }
        t += d;
        if (t > 60.0)
            break;
    }

    vec3 band = 0.5 + 0.5 * cos(vec3(0.0, 2.0, 4.0) + index * 0.45 - g_time * 2.0);
    vec3 color = vec3(0.01, 0.0, 0.03) + band * glow * 0.05;
    float viewDepth = farPlane;
    vec3 n = vec3(0.0);
    if (hit) {
        vec3 p = g_origin + dir * t;
        n = normalAt(p);
        float diffuse = max(dot(n, -dir), 0.0);
        color = band * (0.2 + 1.2 * diffuse) + pow(diffuse, 30.0);
        color = mix(color, vec3(0.02, 0.0, 0.05), smoothstep(15.0, 60.0, t));
        viewDepth = t * -viewDir.z;
    }
    fragColor = vec4(color, 1.0);
    fragAttrib = vec4(n, t);
    float z = clamp(viewDepth, nearPlane, farPlane);
    gl_FragDepth = farPlane / (farPlane - nearPlane) * (1.0 - nearPlane / z);
}
