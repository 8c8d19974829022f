#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <variant>

class Texture;
class BufferObject;
class VertexArray;
class Framebuffer;

// The value of one node variable. There is no float alternative: floats are widened and stored
// as double, so readers ask for a double. The alternative order is part of the node interface.
using NodeValue = std::variant<bool, int, unsigned, std::int64_t, std::uint64_t, double, glm::vec2,
                               glm::vec3, glm::vec4, glm::ivec2, glm::ivec3, glm::ivec4, glm::mat2,
                               glm::mat3, glm::mat4, glm::mat3x4, glm::mat4x3, std::string>;

// What a node input or output points at; never owned by the node.
using NodeResource = std::variant<Texture*, BufferObject*, VertexArray*, Framebuffer*>;

// The declared kind of an input, output or variable. It only documents the slot: nothing checks
// a stored value against it.
enum class NodeValueType : int {
    Bool = 0,
    Int = 1,
    Unsigned = 2,
    Int64 = 3,
    UInt64 = 4,
    Float = 5,
    Double = 6,
    Vec2 = 7,
    Vec3 = 8,
    Vec4 = 9,
    IVec2 = 10,
    IVec3 = 11,
    IVec4 = 12,
    Mat2 = 13,
    Mat3 = 14,
    Mat4 = 15,
    Mat3x4 = 16,
    Mat4x3 = 17,
    String = 18,
    Texture = 19,
    VertexArray = 20,
    BufferObject = 21,
    Framebuffer = 22,
};

// Slider range of one variable for the inspector; min and max hold the variable's alternative.
struct NodeValueRange {
    bool enabled = false;
    NodeValue min;
    NodeValue max;
    float power = 1.0f;
};
