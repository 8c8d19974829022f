#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A few pixel-pack buffers that frames are read back into without waiting: the read of a frame
// starts now and its pixels are mapped a frame or more later, when the GL has long finished it.
// Pixels are BGRA, 4 bytes each, bottom row first: the format the GL packs fastest, the alpha
// byte is dropped by the reader. Needs the context current for every call, destruction included.
class PixelPackRing {
public:
    PixelPackRing() = default;
    ~PixelPackRing();
    PixelPackRing(const PixelPackRing&) = delete;
    PixelPackRing& operator=(const PixelPackRing&) = delete;

    // Makes `slots` buffers of width × height × 4 bytes; drops any earlier ones.
    void create(int slots, int width, int height);
    // Unmaps and deletes the buffers.
    void destroy();
    int size() const { return static_cast<int>(buffers.size()); }

    // Starts reading the bound read framebuffer into the slot, which must not be mapped. The
    // caller's pack alignment and pack-buffer binding are kept.
    void startRead(int slot);
    // Waits for the slot's read and maps its pixels for reading by any thread until unmap.
    const std::uint8_t* map(int slot);
    void unmap(int slot);

private:
    int width = 0;
    int height = 0;
    std::size_t bytes = 0;
    std::vector<unsigned> buffers;
    std::vector<const std::uint8_t*> mapped;
};
