#version 450 core
// One sprite of the image cloud per instance. Instance 0 sits on the image (layer 1); the other
// instances trail away along the point's random offset (layer 0), each weighted by its layer.
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 offset;
layout(location = 2) in vec4 imageColour;
layout(location = 3) in vec4 paletteColour;
out vec4 vColour;
uniform float g_time;
uniform mat4 m_proj; // projection times view
uniform vec2 g_layerWeights;

void main() {
    float layer = float(gl_InstanceID) / 64.0;
    float drift = fract(layer + g_time * 0.05);
    bool onImage = gl_InstanceID == 0;
    vec3 world = position.xyz;
    if (!onImage) {
        world += offset.xyz * drift + 0.2 * vec3(sin(g_time + layer * 20.0), 0.0, 0.0);
    }
    float weight = onImage ? g_layerWeights.y : g_layerWeights.x * (1.0 - drift) * 0.3;
    vec3 colour = onImage ? imageColour.rgb : mix(imageColour.rgb, paletteColour.rgb, drift);
    gl_Position = m_proj * vec4(world, 1.0);
    vColour = vec4(colour, weight);
}
