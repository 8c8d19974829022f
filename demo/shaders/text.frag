#version 450 core
// Distance-field text with an outline. The atlas holds the distance to the glyph outline in
// each of R, G and B (0.5 on the outline, larger inside, g_pxRange texels of distance across
// 0..1); the median of the three reads single- and multi-channel atlases alike.
in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D t_fontAtlas;
uniform vec2 g_outResolution;
uniform float g_thickness;        // 1: the glyph's own weight, lower values thin it
uniform vec4 g_color;
uniform float g_outlineThickness; // 0..0.5: outline width as a share of the distance range
uniform vec4 g_outlineColor;
uniform float g_smoothness;       // 1 / smoothness; 1/16 gives one screen pixel of edge
uniform float g_pxRange;

float median(vec3 v) {
    return max(min(v.r, v.g), min(max(v.r, v.g), v.b));
}

void main()
{
    float distance = median(texture(t_fontAtlas, texCoord).rgb);
    // Screen pixels per unit of distance, from how large an atlas texel is drawn.
    vec2 unitRange = vec2(g_pxRange) / vec2(textureSize(t_fontAtlas, 0));
    vec2 screenTexSize = vec2(1.0) / max(fwidth(texCoord), vec2(1e-6));
    float screenPxRange = max(0.5 * dot(unitRange, screenTexSize), 1.0);
    float edgeWidth = 16.0 * g_smoothness / screenPxRange;

    float fillEdge = 1.0 - 0.5 * clamp(g_thickness, 0.0, 1.0);
    float outlineEdge = fillEdge - 0.5 * g_outlineThickness;
    float fill = smoothstep(fillEdge - edgeWidth, fillEdge + edgeWidth, distance);
    float outline = smoothstep(outlineEdge - edgeWidth, outlineEdge + edgeWidth, distance);

    vec4 color = vec4(mix(g_outlineColor.rgb, g_color.rgb, fill),
                      mix(g_outlineColor.a * outline, g_color.a, fill));
    if (color.a <= 0.0)
        discard;
    fragColor = color;
}
