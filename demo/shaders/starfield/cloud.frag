#version 450 core
// The sprite image tinted by the point's colour; its alpha and the layer weight scale the
// additive contribution.
in vec4 gColour;
in vec2 gUv;
out vec4 fragColor;
uniform sampler2D t_sprite;

void main() {
    vec4 sprite = texture(t_sprite, gUv);
    fragColor = vec4(gColour.rgb * sprite.rgb, 0.5 * sprite.a * gColour.a);
}
