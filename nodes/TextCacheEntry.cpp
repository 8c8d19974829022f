/*
 * The constructor names the buffer and vertex array, and the assignment copies layout, count and
 * both GL wrappers member by member, skipping self-assignment.
 */
#include "nodes/TextCacheEntry.h"

TextCacheEntry::TextCacheEntry() : cacheVBO(GL_ARRAY_BUFFER, "cacheVBO"), cacheVAO("cacheVAO") {}

TextCacheEntry& TextCacheEntry::operator=(TextCacheEntry& source) {
    if (&source != this) {
        layout = source.layout;
        count = source.count;
        cacheVBO = source.cacheVBO;
        cacheVAO = source.cacheVAO;
    }
    return *this;
}
