#version 450 core
// Analogue breakdown: rows slide sideways ("glvel"), colour channels split ("glcolor") and a
// dot screen is laid over the picture ("gldots": cell size in pixels, strength, speed). All
// zero leaves the picture untouched.

in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D t_texture0;
uniform vec2 g_resolution;
uniform float g_time;
uniform float g_glvel;
uniform vec3 g_gldots;
uniform float g_glcolor;

float hash(float x) {
    return fract(sin(x * 91.3458) * 47453.5453);
}

void main(void) {
    vec2 uv = texCoord;
    vec2 res = max(g_resolution, vec2(1.0));
    float band = floor(uv.y * res.y / 4.0);
    uv.x += (hash(band + floor(g_time * 30.0)) - 0.5) * g_glvel * 0.1;

    vec2 split = vec2(g_glcolor * 0.01, 0.0);
    vec4 c = texture(t_texture0, uv);
    c.r = texture(t_texture0, uv + split).r;
    c.b = texture(t_texture0, uv - split).b;

    if (g_gldots.y > 0.0) {
        float cellSize = max(g_gldots.x, 2.0);
        vec2 cell = fract((uv * res + vec2(g_time * g_gldots.z * 10.0, 0.0)) / cellSize) - 0.5;
        float dotMask = smoothstep(0.5, 0.3, length(cell));
        c.rgb *= mix(1.0, dotMask * 1.5, clamp(g_gldots.y, 0.0, 1.0));
    }
    fragColor = c;
}
