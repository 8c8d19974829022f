#pragma once

#include "gl/BaseGLObject.h"
#include "gl/VertexTypes.h"

#include <cstddef>
#include <string>

class BufferObject;

// A GL vertex array taking one vertex buffer at binding 0 with a vertex type's layout. It
// does not own the attached buffer.
class VertexArray : public BaseGLObject {
public:
    explicit VertexArray(std::string name);
    explicit VertexArray(const char* name);
    // Takes the source's GL vertex array (the source is marked handed over) and its buffer.
    VertexArray& operator=(VertexArray& source);

    // The inherited virtual create makes nothing and returns false; callers use create().
    using BaseGLObject::create;
    bool show() override;
    // Deletes the GL vertex array unless there is none or it was handed over.
    virtual ~VertexArray();

    bool create();
    bool bind();
    // Binds the buffer at binding 0 with stride sizeof(V) and sets V's attributes; on a GL
    // error the previously attached buffer stays recorded.
    template <typename V> bool attachVertexBuffer(BufferObject* buffer) {
        return attachLayout(buffer, sizeof(V), V::attributes.data(), V::attributes.size());
    }

protected:
    bool attachLayout(BufferObject* buffer, GLsizei stride, const VertexAttribute* attributes,
                      std::size_t count);

    BufferObject* vertexBuffer = nullptr;
};
