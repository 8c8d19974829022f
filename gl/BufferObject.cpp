/*
 * Wraps one GL buffer name through direct-state-access calls: create makes the name, then
 * setStorage or setData sizes it and records whether it stays mutable, and updateData writes into
 * it later. Each GL-calling method returns glSucceeded() after its call. The recorded size decides
 * whether updateData writes in place or re-specifies the buffer. The recorded target feeds the
 * debug view.
 */
#include "gl/BufferObject.h"

#include "gl/GlEnumNames.h"
#include "gl/glCheck.h"

#include <imgui.h>

#include <cstdio>

BufferObject::BufferObject(GLenum target, std::string name)
    : BaseGLObject(std::move(name)), target(target) {}

BufferObject::BufferObject(GLenum target, const char* name)
    : BufferObject(target, std::string(name)) {}

BufferObject& BufferObject::operator=(BufferObject& source) {
    // Self-assignment is skipped, so the base assignment never hands the object's own GL name over
    // to itself.
    if (&source != this) {
        BaseGLObject::operator=(source);
        target = source.target;
        isMutableData = source.isMutableData;
        dataSize = source.dataSize;
        usage = source.usage;
        storageFlags = source.storageFlags;
    }
    return *this;
}

BufferObject::~BufferObject() {
    if (ownsGLObject()) {
        glDeleteBuffers(1, &handle);
        std::fputs("~BufferObject", stdout);
    }
}

bool BufferObject::create(GLenum target) {
    if (target != 0)
        this->target = target;
    glCreateBuffers(1, &handle);
    return glSucceeded();
}

bool BufferObject::show() {
    if (ImGui::TreeNode(getName())) {
        ImGui::Text("handle: %d", handle);
        // enumText gives a hexadecimal placeholder for a target missing from the table.
        ImGui::Text("type: %s", enumText(bufferTargetNames, target).c_str());
        ImGui::TreePop();
    }
    return true;
}

bool BufferObject::setStorage(const void* data, GLsizeiptr size, GLbitfield flags) {
    // Size, flags and mutability are recorded before the GL call, so they change even if the call
    // fails.
    dataSize = size;
    storageFlags = flags;
    isMutableData = false;
    glNamedBufferStorage(handle, size, data, flags);
    return glSucceeded();
}

bool BufferObject::setData(const void* data, GLsizeiptr size, GLenum usage) {
    dataSize = size;
    this->usage = usage;
    isMutableData = true;
    glNamedBufferData(handle, size, data, usage);
    return glSucceeded();
}

bool BufferObject::updateData(const void* data, GLintptr offset, GLsizeiptr size) {
    // A range from 0 that does not cover the recorded size re-specifies the buffer; any range
    // starting further in is written where it says (a range past the end is a GL error).
    if (offset == 0 && size != dataSize)
        return setData(data, size, usage);
    // With 256 bytes recorded, (offset 64, size 32) and (offset 0, size 256) both write here in
    // place, while (offset 0, size 128) went to setData and recorded 128.
    glNamedBufferSubData(handle, offset, size, data);
    return glSucceeded();
}

bool BufferObject::isMutable() {
    return isMutableData;
}

bool BufferObject::bind() {
    glBindBuffer(target, handle);
    return glSucceeded();
}

bool BufferObject::bindBase(GLenum target, GLuint index) {
    glBindBufferBase(target, index, handle);
    return glSucceeded();
}

bool BufferObject::invalidate() {
    dataSize = 0;
    usage = 0;
    storageFlags = 0;
    glInvalidateBufferData(handle);
    return glSucceeded();
}
