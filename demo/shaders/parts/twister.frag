#version 450 core
// Twister: two square columns along the flight path, twisting with distance and time, each
// face in its own colour like the classic raster twister, over a checkered floor.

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

mat2 rot(float a) {
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

float twistAngle(float z, float side) {
    return side * (0.25 * z + 1.5 * sin(0.6 * g_time + 0.08 * z)) + g_time;
}

// Distance to one twisted bar along z through (x, y), in its own twisted frame.
float bar(vec3 p, vec2 center, float side, out vec2 local) {
    local = rot(twistAngle(p.z, side)) * (p.xy - center);
    vec2 q = abs(local) - vec2(0.8);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - 0.05;
}

float scene(vec3 p, out int material, out vec2 local) {
    vec2 l1, l2;
    float a = bar(p, vec2(7.0, 0.0), 1.0, l1);
    float b = bar(p, vec2(-6.5, 0.5), -1.0, l2);
    float floorDist = p.y + 3.5;
    material = 0;
    local = l1;
    float d = a;
    if (b < d) {
        d = b;
        material = 1;
        local = l2;
    }
    if (floorDist < d) {
        d = floorDist;
        material = 2;
    }
    return d;
}

float scene(vec3 p) {
    int m;
    vec2 l;
    return scene(p, m, l);
}

vec3 normalAt(vec3 p) {
    const vec2 e = vec2(0.01, 0.0);
    return normalize(vec3(scene(p + e.xyy) - scene(p - e.xyy), scene(p + e.yxy) - scene(p - e.yxy),
                          scene(p + e.yyx) - scene(p - e.yyx)));
}

// Face colour from the side of the bar the point lies on.
vec3 faceColor(vec2 local, float bar) {
    vec3 faces[4] = vec3[](vec3(1.0, 0.05, 0.15), vec3(1.0, 0.6, 0.0), vec3(0.05, 0.4, 1.0),
                           vec3(0.2, 1.0, 0.1));
    int face = abs(local.x) > abs(local.y) ? (local.x > 0.0 ? 0 : 2) : (local.y > 0.0 ? 1 : 3);
    return faces[(face + int(bar) * 2) % 4];
}

void main(void) {
    vec2 ndc = texCoord * 2.0 - 1.0;
    vec3 viewDir = normalize(vec3(ndc.x / m_proj[0][0], ndc.y / m_proj[1][1], -1.0));
    vec3 dir = transpose(mat3(m_view)) * viewDir;

    float t = 0.0;
    bool hit = false;
    int material = 0;
    vec2 local = vec2(0.0);
    for (int i = 0; i < 72; ++i) {
        float d = scene(g_origin + dir * t, material, local);
        if (d < 0.002 * t) {
            hit = true;
            break;
        }
        // The twist bends space: shorter steps keep the march from overshooting.
        t += d * 0.6;
        if (t > 70.0)
            break;
    }

    vec3 sky = mix(vec3(0.05, 0.02, 0.1), vec3(0.1, 0.2, 0.45), 0.5 + 0.5 * dir.y);
    vec3 color = sky;
    float viewDepth = farPlane;
    vec3 n = vec3(0.0);
    if (hit) {
        vec3 p = g_origin + dir * t;
        n = normalAt(p);
        vec3 light = normalize(vec3(-0.3, 0.9, -0.2));
        float diffuse = 0.15 + 0.7 * max(dot(n, light), 0.0);
        vec3 base;
        if (material == 2) {
            vec2 check = floor(p.xz * 0.5);
            base = mod(check.x + check.y, 2.0) < 1.0 ? vec3(0.15) : vec3(0.5, 0.45, 0.6);
        } else {
            base = faceColor(local, float(material));
        }
        float rim = pow(1.0 - max(dot(n, -dir), 0.0), 3.0);
        color = base * diffuse + 0.2 * rim;
        color = mix(color, sky, smoothstep(25.0, 70.0, t));
        viewDepth = t * -viewDir.z;
    }
    fragColor = vec4(color, 1.0);
    fragAttrib = vec4(n, t);
    float z = clamp(viewDepth, nearPlane, farPlane);
    gl_FragDepth = farPlane / (farPlane - nearPlane) * (1.0 - nearPlane / z);
}
