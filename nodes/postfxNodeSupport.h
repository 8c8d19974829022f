#pragma once

#include <epoxy/gl.h>
#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

#include <initializer_list>
#include <string>

class BufferObject;
class ResourceManagerGroup;
class Sampler;
class Shader;
class ShaderProgram;
class Texture2D;
class VertexArray;

// Helpers shared by the nodes that draw full-screen passes with programs of their own.

// "fsVbo" and "fsVao" in the group, holding the full-screen triangle; false when either cannot
// be created (the objects made so far stay in the group).
bool createFullscreenTriangle(ResourceManagerGroup* group, BufferObject*& vbo, VertexArray*& vao);

// Creates a one-level working texture of a pass: linear filtering, clamped to its edges.
void createWorkTexture(Texture2D* texture, GLenum internalFormat, glm::ivec2 size);

// Creates a sampler with linear filtering both ways, clamped to the edges.
void createLinearClampSampler(Sampler* sampler);

// Creates and compiles the built-in vertex shader "postfxVert" from the given source; false
// when it cannot be created, std::runtime_error with the info log when it does not compile.
bool buildNodeVertexShader(Shader* vertex, const char* source);

// Builds a program from a node's vertex shader and a fragment shader file: false when the
// fragment shader cannot be created; ShaderException on compile or link errors and
// std::runtime_error on program errors.
bool loadNodeProgram(Shader* vertex, const std::string& fragmentFile, Shader* fragment,
                     ShaderProgram* program);

// The demo script's value at a path of object keys, or null where the path leaves the
// document; reading a null as a string or number throws the JSON library's type error. The
// document itself is never changed, unlike with a chain of operator[].
nlohmann::json scriptValue(std::initializer_list<const char*> path);

// Truncates toward zero into an int; NaN gives 0 and values beyond the int range saturate,
// where a plain conversion would be undefined.
int truncateToInt(double value);
