#pragma once

#include "gl/Shader.h"

// A shader fixed to the vertex stage.
class VertexShader : public Shader {
public:
    explicit VertexShader(std::string name) : Shader(GL_VERTEX_SHADER, std::move(name)) {}
    explicit VertexShader(const char* name) : VertexShader(std::string(name)) {}
};
