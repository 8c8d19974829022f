#version 450 core
// Filmic tone mapping (ACES fit) of the linear picture, then display gamma.

in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D t_texture0;
uniform float g_exposure;
uniform vec3 g_colorTint;
uniform float g_time;

vec3 aces(vec3 x) {
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

void main(void) {
    vec3 c = texture(t_texture0, texCoord).rgb * g_exposure * g_colorTint;
    fragColor = vec4(pow(aces(max(c, vec3(0.0))), vec3(1.0 / 2.2)), 1.0);
}
