#version 450 core
// Depth of field gather: samples on a golden-angle spiral out to the largest blur radius; each
// sample counts where its own circle of confusion reaches this pixel, and sharper background
// samples cannot spread over a blurred foreground.

in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D t_color; // colour with the circle of confusion in alpha
uniform sampler2D t_dof;
uniform sampler2D t_depth;
uniform int g_firstPass;
uniform vec2 g_pixelSize;
uniform float g_maxRadius; // pixels of the working size
uniform float g_maxSamples;
uniform float g_startAngle;
uniform vec2 g_srcResolution;
uniform vec2 g_dstResolution;

const float goldenAngle = 2.39996323;

void main(void) {
    vec4 center = texture(t_color, texCoord);
    float centerSize = abs(center.a) * g_maxRadius;
    vec3 sum = center.rgb;
    float total = 1.0;
    int samples = int(clamp(g_maxSamples, 0.0, 256.0));
    for (int i = 1; i < samples; ++i) {
        float radius = g_maxRadius * sqrt(float(i) / float(samples));
        float angle = g_startAngle + float(i) * goldenAngle;
        vec2 uv = texCoord + vec2(cos(angle), sin(angle)) * radius * g_pixelSize;
        vec4 s = texture(t_color, uv);
        float size = abs(s.a) * g_maxRadius;
        // Behind the centre: may not blur over it by more than the centre's own blur.
        if (s.a > center.a) size = min(size, centerSize * 2.0);
        float w = smoothstep(radius - 0.5, radius + 0.5, size);
        sum += mix(sum / total, s.rgb, w);
        total += 1.0;
    }
    fragColor = vec4(sum / total, center.a);
}
