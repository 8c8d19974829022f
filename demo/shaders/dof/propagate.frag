#version 450 core
// Depth of field smoothing: a small tent filter over the gathered picture, as wide as the
// blur there, hides the spiral's sampling pattern.

in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D t_color;
uniform sampler2D t_dof;
uniform sampler2D t_depth;
uniform vec2 g_pixelSize;
uniform vec2 g_srcResolution;
uniform vec2 g_dstResolution;

void main(void) {
    vec2 texel = 1.0 / g_srcResolution;
    vec4 center = texture(t_color, texCoord);
    float spread = clamp(abs(center.a) * 4.0, 0.0, 1.0);
    vec3 sum = center.rgb * 4.0;
    float total = 4.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            if (x == 0 && y == 0) continue;
            float w = (x == 0 || y == 0 ? 2.0 : 1.0) * spread;
            sum += texture(t_color, texCoord + vec2(x, y) * texel).rgb * w;
            total += w;
        }
    fragColor = vec4(sum / total, center.a);
}
