#version 450 core
// Depth of the fog specks only: the round core writes depth, the corners none.
in vec4 gColour;
in vec2 gUv;

void main() {
    if (dot(gUv, gUv) > 0.5) {
        discard;
    }
}
