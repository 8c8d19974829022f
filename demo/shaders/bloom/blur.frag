#version 450 core
// Bloom blur pass: a 9-tap Gaussian along one direction, read with linear filtering between
// taps so five fetches cover it; the target is half the size of the source along that axis.

in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D t_source;
uniform vec2 g_direction;
uniform float g_scale;
uniform vec2 g_srcResolution;
uniform vec2 g_dstResolution;

const float weights[3] = float[](0.2270270270, 0.3162162162, 0.0702702703);
const float offsets[3] = float[](0.0, 1.3846153846, 3.2307692308);

void main(void) {
    // One source pixel along the blur direction, widened by the scale and by the shrink.
    vec2 shrink = max(g_srcResolution / g_dstResolution, vec2(1.0));
    vec2 step = g_direction * shrink * max(g_scale, 0.0) / g_srcResolution;
    vec3 c = texture(t_source, texCoord).rgb * weights[0];
    for (int i = 1; i < 3; ++i) {
        c += texture(t_source, texCoord + step * offsets[i]).rgb * weights[i];
        c += texture(t_source, texCoord - step * offsets[i]).rgb * weights[i];
    }
    fragColor = vec4(c, 1.0);
}
