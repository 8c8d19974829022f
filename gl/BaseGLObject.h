#pragma once

#include <epoxy/gl.h>

#include <string>

// Root of every GL wrapper: the GL name and a readable object name.
class BaseGLObject {
public:
    explicit BaseGLObject(std::string name) : name(std::move(name)) {}
    BaseGLObject(const BaseGLObject&) = delete;
    // Hands the GL object over: the target takes the source's handle and name, the source is
    // marked handed over so its destructor leaves the GL object to the target.
    BaseGLObject& operator=(BaseGLObject& source);

    virtual bool create(GLenum target);
    virtual GLuint getHandle();
    virtual const char* getName();
    // Debug view inside the resource tree.
    virtual bool show();

    bool isHandedOver() const { return handedOver; }

protected:
    ~BaseGLObject() = default;
    // Whether a destructor should delete the GL object: there is one, and it was not handed
    // over to another wrapper.
    bool ownsGLObject() const { return handle != 0 && !handedOver; }

    GLuint handle = 0;
    bool handedOver = false;
    std::string name;
};
