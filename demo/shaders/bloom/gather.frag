#version 450 core
// Bloom gather: the picture plus its two smallest blurred levels, tinted, scaled by the
// intensity and, when a mask is given, by the lens-dirt mask.

in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D t_source;
uniform sampler2D t_blur1;
uniform sampler2D t_blur2;
uniform sampler2D t_bloomtex;
uniform int g_bloomTexture;
uniform vec2 g_dstResolution;
uniform float g_intensity;
uniform vec3 g_tintColor;

void main(void) {
    vec4 source = texture(t_source, texCoord);
    vec3 glow = texture(t_blur1, texCoord).rgb * 0.6 + texture(t_blur2, texCoord).rgb * 0.4;
    if (g_bloomTexture != 0) {
        // Keep the mask's aspect square on screen.
        vec2 maskCoord = texCoord * vec2(g_dstResolution.x / max(g_dstResolution.y, 1.0), 1.0);
        float dirt = texture(t_bloomtex, maskCoord).r;
        glow *= 0.5 + 1.5 * dirt;
    }
    fragColor = vec4(source.rgb + glow * g_tintColor * g_intensity, source.a);
}
