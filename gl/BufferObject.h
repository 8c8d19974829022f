#pragma once

#include "gl/BaseGLObject.h"

#include <string>

// A GL buffer with either immutable storage or mutable data, bound to its target or to an
// indexed binding point.
class BufferObject : public BaseGLObject {
public:
    BufferObject(GLenum target, std::string name);
    BufferObject(GLenum target, const char* name);
    // Takes the source's GL object (the source is marked handed over) and its recorded state.
    BufferObject& operator=(BufferObject& source);

    // A non-zero target replaces the constructor's one.
    bool create(GLenum target) override;
    bool show() override;
    // Deletes the GL buffer unless there is none or it was handed over; prints "~BufferObject".
    virtual ~BufferObject();
    // Immutable storage: later updates may only write in place.
    virtual bool setStorage(const void* data, GLsizeiptr size, GLbitfield flags);
    // Mutable data; may be called again to re-specify the buffer.
    virtual bool setData(const void* data, GLsizeiptr size, GLenum usage);
    // Writes in place when the range starts past 0 or ends at the recorded size; a range from 0
    // of another size re-specifies the buffer with the recorded usage.
    virtual bool updateData(const void* data, GLintptr offset, GLsizeiptr size);
    virtual bool isMutable();

    GLenum getTarget() const { return target; }
    bool bind();
    bool bindBase(GLenum target, GLuint index);
    // Forgets the recorded size, usage and flags and invalidates the content.
    bool invalidate();

protected:
    GLenum target;
    bool isMutableData = false;
    GLsizeiptr dataSize = 0;
    GLenum usage = 0;
    GLbitfield storageFlags = 0;
};
