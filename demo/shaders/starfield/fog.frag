#version 450 core
// A soft round fog speck; blended additively by the part.
in vec4 gColour;
in vec2 gUv;
out vec4 fragColor;

void main() {
    float falloff = max(0.0, 1.0 - dot(gUv, gUv));
    fragColor = vec4(gColour.rgb, gColour.a * falloff * falloff);
}
