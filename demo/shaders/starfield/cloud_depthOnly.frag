#version 450 core
// Depth of the sprites only: the opaque heart of the sprite writes depth.
in vec4 gColour;
in vec2 gUv;
uniform sampler2D t_sprite;

void main() {
    if (texture(t_sprite, gUv).a < 0.5) {
        discard;
    }
}
