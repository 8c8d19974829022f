#version 450 core
// Fog points arrive already projected by the compute pass.
layout(location = 0) in vec4 clipPosition;
layout(location = 1) in vec4 colour;
out vec4 vColour;

void main() {
    gl_Position = clipPosition;
    vColour = colour;
}
