#version 450 core
// Expands each cloud point into a sprite quad; points of zero weight are dropped.
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;
in vec4 vColour[];
out vec4 gColour;
out vec2 gUv;
uniform float g_spriteSize;
uniform float g_aspectRatio;

void main() {
    vec4 centre = gl_in[0].gl_Position;
    if (centre.w <= 0.001 || vColour[0].a <= 0.0) {
        return;
    }
    // Close to the eye a sprite would cover the screen: at most a tenth of its height.
    vec2 extent = vec2(min(g_spriteSize, 0.1 * centre.w)) * vec2(1.0 / g_aspectRatio, 1.0);
    const vec2 corners[4] = vec2[](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, 1));
    for (int k = 0; k < 4; ++k) {
        gl_Position = centre + vec4(corners[k] * extent, 0.0, 0.0);
        gColour = vColour[0];
        gUv = corners[k] * 0.5 + 0.5;
        EmitVertex();
    }
    EndPrimitive();
}
