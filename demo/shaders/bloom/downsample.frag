#version 450 core
// Bloom threshold pass: keeps what is brighter than the threshold (with a soft knee) while
// shrinking the picture; a 13-tap filter keeps small highlights from flickering.

in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D t_source;
uniform vec2 g_srcResolution;
uniform vec2 g_dstResolution;
uniform float g_threshold;
uniform float g_thresholdScale;
uniform int g_thresholdSoft;
uniform float g_thresholdSoftness;

vec3 fetch(vec2 offset) {
    return texture(t_source, texCoord + offset / g_srcResolution).rgb;
}

void main(void) {
    // Footprint of one target pixel in source pixels, at least one.
    vec2 s = max(g_srcResolution / g_dstResolution, vec2(1.0)) * 0.5;
    vec3 c = fetch(vec2(0.0)) * 0.125;
    c += (fetch(vec2(-s.x, -s.y)) + fetch(vec2(s.x, -s.y)) + fetch(vec2(-s.x, s.y)) +
          fetch(vec2(s.x, s.y))) * 0.125;
    vec2 t = 2.0 * s;
    c += (fetch(vec2(-t.x, -t.y)) + fetch(vec2(t.x, -t.y)) + fetch(vec2(-t.x, t.y)) +
          fetch(vec2(t.x, t.y))) * 0.03125;
    c += (fetch(vec2(-t.x, 0.0)) + fetch(vec2(t.x, 0.0)) + fetch(vec2(0.0, -t.y)) +
          fetch(vec2(0.0, t.y))) * 0.0625;

    float brightness = max(c.r, max(c.g, c.b));
    float contribution;
    if (g_thresholdSoft != 0) {
        float knee = max(g_threshold * g_thresholdSoftness, 1e-5);
        float soft = clamp(brightness - g_threshold + knee, 0.0, 2.0 * knee);
        soft = soft * soft / (4.0 * knee);
        contribution = max(soft, brightness - g_threshold) / max(brightness, 1e-5);
    } else {
        contribution = brightness > g_threshold ? 1.0 : 0.0;
    }
    fragColor = vec4(c * contribution * g_thresholdScale, 1.0);
}
