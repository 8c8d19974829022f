#version 450 core
// Cube around the camera for one face of the cube map; the position is the view direction.

layout(location = 0) in vec3 vPos;
layout(location = 1) in vec3 vNormal;
layout(location = 2) in vec2 vTexCoord;

out vec3 direction;
out vec2 texCoord;

uniform mat4 m_proj;
uniform mat4 m_view;

void main() {
    direction = vPos;
    texCoord = vTexCoord;
    gl_Position = m_proj * m_view * vec4(vPos, 1.0);
}
