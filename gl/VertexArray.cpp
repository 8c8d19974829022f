/*
 * Manages a GL vertex array object made with direct state access, holding a single vertex buffer
 * at binding 0. attachLayout binds the buffer, enables each listed attribute as non-normalized
 * floats at its offset, and records the buffer only when no GL error arose. The destructor deletes
 * the array only while this object still owns it.
 */
#include "gl/VertexArray.h"

#include "gl/BufferObject.h"
#include "gl/glCheck.h"

#include <imgui.h>

VertexArray::VertexArray(std::string name) : BaseGLObject(std::move(name)) {}

VertexArray::VertexArray(const char* name) : VertexArray(std::string(name)) {}

VertexArray& VertexArray::operator=(VertexArray& source) {
    if (&source != this) {
        BaseGLObject::operator=(source);
        vertexBuffer = source.vertexBuffer;
    }
    return *this;
}

VertexArray::~VertexArray() {
    if (ownsGLObject())
        glDeleteVertexArrays(1, &handle);
}

bool VertexArray::show() {
    if (ImGui::TreeNode(getName())) {
        ImGui::Text("handle: %d", handle);
        ImGui::TreePop();
    }
    return true;
}

bool VertexArray::create() {
    glCreateVertexArrays(1, &handle);
    return glSucceeded();
}

bool VertexArray::bind() {
    glBindVertexArray(handle);
    return glSucceeded();
}

bool VertexArray::attachLayout(BufferObject* buffer, GLsizei stride,
                               const VertexAttribute* attributes, std::size_t count) {
    // A null buffer binds handle 0, which detaches binding 0, and on success it is recorded as
    // null.
    const GLuint bufferHandle = buffer ? buffer->getHandle() : 0;
    glVertexArrayVertexBuffer(handle, 0, bufferHandle, 0, stride);
    for (std::size_t i = 0; i < count; ++i) {
        const VertexAttribute& a = attributes[i];
        glEnableVertexArrayAttrib(handle, a.location);
        glVertexArrayAttribFormat(handle, a.location, a.components, GL_FLOAT, GL_FALSE, a.offset);
        glVertexArrayAttribBinding(handle, a.location, 0);
    }
    if (!glSucceeded())
        return false;
    vertexBuffer = buffer;
    return true;
}
