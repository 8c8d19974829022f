#pragma once

#include <stdexcept>

class BaseGLObject;

// A shader that failed to compile (kind 0, object is the Shader) or a program that failed to
// link (kind 1, object is the ShaderProgram). The message, with the GL info log, is built at
// every what(), so the GL context and the object must still exist.
class ShaderException : public std::runtime_error {
public:
    ShaderException(int kind, BaseGLObject* object)
        : std::runtime_error(""), kind(kind), object(object) {}
    const char* what() const noexcept override;

    int getKind() const { return kind; }
    BaseGLObject* getObject() const { return object; }

private:
    int kind;
    BaseGLObject* object;
    mutable char message[512] = {};
};
