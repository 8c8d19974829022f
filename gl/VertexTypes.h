#pragma once

#include <epoxy/gl.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>

// One float attribute of a vertex layout at binding 0.
struct VertexAttribute {
    GLuint location;
    GLint components;
    GLuint offset;
};

// A vertex type V used with VertexArray::attachVertexBuffer<V> lists its layout in
// `V::attributes`; the stride is sizeof(V).

// Full-screen passes and post-processing quads.
struct PosUvVertex {
    glm::vec2 position;
    glm::vec2 uv;
    static constexpr std::array<VertexAttribute, 2> attributes{{{0, 2, 0}, {1, 2, 8}}};
};
static_assert(sizeof(PosUvVertex) == 16);

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    static constexpr std::array<VertexAttribute, 3> attributes{{{0, 3, 0}, {1, 3, 12}, {2, 2, 24}}};
};
static_assert(sizeof(MeshVertex) == 32);

// A point of a point cloud: four vec4 whose meaning belongs to the cloud's shaders.
struct CloudVertex {
    glm::vec4 a0;
    glm::vec4 a1;
    glm::vec4 a2;
    glm::vec4 a3;
    static constexpr std::array<VertexAttribute, 4> attributes{
        {{0, 4, 0}, {1, 4, 16}, {2, 4, 32}, {3, 4, 48}}};
};
static_assert(sizeof(CloudVertex) == 64);
