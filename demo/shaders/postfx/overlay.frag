#version 450 core
// Final overlay: a zoom towards the centre ("zoomfactor" 0 to 1 halves the visible field) and a
// fade to white ("whiteblend"). Both zero leave the picture untouched.

in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D t_texture0;
uniform float g_time;
uniform vec2 g_resolution;
uniform float g_whiteblend;
uniform float g_zoomfactor;

void main(void) {
    vec2 uv = (texCoord - 0.5) * (1.0 - 0.5 * clamp(g_zoomfactor, 0.0, 1.0)) + 0.5;
    vec4 c = texture(t_texture0, uv);
    fragColor = vec4(mix(c.rgb, vec3(1.0), clamp(g_whiteblend, 0.0, 1.0)), c.a);
}
