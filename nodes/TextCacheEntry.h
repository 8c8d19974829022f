#pragma once

#include "gl/BufferObject.h"
#include "gl/VertexArray.h"
#include "nodes/TextLayout.h"

// A prepared text drawn from its own buffer and vertex array, which it owns (not a group).
struct TextCacheEntry {
    TextCacheEntry();
    TextCacheEntry(const TextCacheEntry&) = delete;
    // Copies the layout and count and takes the source's GL objects; the source's destruction
    // then leaves them alone.
    TextCacheEntry& operator=(TextCacheEntry& source);

    MultiTextEntry layout;
    BufferObject cacheVBO;
    VertexArray cacheVAO;
    int count = 0;
};
