/*
 * Keeps a set of GL buffers that framebuffer reads land in: create sizes them, startRead queues a
 * read into one slot, map keeps a read-only pointer for each slot, and unmap or destroy releases
 * it.
 */
#include "runtime/PixelPackRing.h"

#include <epoxy/gl.h>

PixelPackRing::~PixelPackRing() {
    destroy();
}

void PixelPackRing::create(int slots, int width, int height) {
    destroy();
    this->width = width;
    this->height = height;
    // The sizes are widened before multiplying so that large frames do not overflow int; 1920 ×
    // 1080 gives 8294400 bytes.
    bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    buffers.assign(static_cast<std::size_t>(slots), 0);
    mapped.assign(buffers.size(), nullptr);
    glCreateBuffers(slots, buffers.data());
    // Each buffer gets storage that is fixed in size and may only be mapped for reading.
    for (GLuint buffer : buffers)
        glNamedBufferStorage(buffer, static_cast<GLsizeiptr>(bytes), nullptr, GL_MAP_READ_BIT);
}

void PixelPackRing::destroy() {
    if (buffers.empty())
        return;
    // Each slot is unmapped before the buffers go, which leaves no stale pointer in mapped.
    for (int slot = 0; slot < size(); ++slot)
        unmap(slot);
    glDeleteBuffers(size(), buffers.data());
    buffers.clear();
    mapped.clear();
}

void PixelPackRing::startRead(int slot) {
    GLint packAlignment = 4;
    GLint packBuffer = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    // Rows are packed tightly whatever the caller's alignment: the buffer holds no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[static_cast<std::size_t>(slot)]);
    // BGRA rather than BGR: 3-byte pixels take a slow conversion path in some drivers.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
}

const std::uint8_t* PixelPackRing::map(int slot) {
    const auto s = static_cast<std::size_t>(slot);
    // A slot that is already mapped returns its pointer again without mapping twice; unmap clears
    // the pointer, so the next map maps anew.
    if (!mapped[s]) {
        mapped[s] = static_cast<const std::uint8_t*>(
            glMapNamedBufferRange(buffers[s], 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT));
    }
    return mapped[s];
}

void PixelPackRing::unmap(int slot) {
    const auto s = static_cast<std::size_t>(slot);
    if (mapped[s]) {
        glUnmapNamedBuffer(buffers[s]);
        mapped[s] = nullptr;
    }
}
