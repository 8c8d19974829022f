#pragma once

#include "gl/Shader.h"

// A shader fixed to the fragment stage.
class FragmentShader : public Shader {
public:
    explicit FragmentShader(std::string name) : Shader(GL_FRAGMENT_SHADER, std::move(name)) {}
    explicit FragmentShader(const char* name) : FragmentShader(std::string(name)) {}
};
