#version 450 core
// Scales the dynamic-resolution target into the window's letterbox viewport. The target keeps
// the viewport size it had at open; g_viewportScale is the fraction of it the viewport covers now.
in vec2 texCoord;
out vec4 fragColor;
uniform sampler2D t_texture0;
uniform vec2 g_viewportScale;
void main() {
    fragColor = vec4(texture(t_texture0, texCoord * g_viewportScale).rgb, 1.0);
}
