#version 450 core
// Depth of field at a reduced size, final pass: the full-size picture where it is in focus,
// the blurred one where the blur is wider than about a pixel.

in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D t_source;
uniform sampler2D t_dof;
uniform vec2 g_pixelSize;
uniform float g_maxRadius;
uniform vec2 g_srcResolution;
uniform vec2 g_dstResolution;

void main(void) {
    vec4 sharp = texture(t_source, texCoord);
    vec4 blurred = texture(t_dof, texCoord);
    float blurPixels = abs(blurred.a) * g_maxRadius;
    float m = smoothstep(0.5, 1.5, blurPixels);
    fragColor = vec4(mix(sharp.rgb, blurred.rgb, m), sharp.a);
}
