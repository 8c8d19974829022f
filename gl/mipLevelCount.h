#pragma once

// Level count used by the storage operations that take none: the ceiling of log2 of the
// largest side, and at least 1. A power of two gets no 1x1 level; a side of 1 gets its one
// level (0 levels is an invalid storage request).
int mipLevelCount(int width);
int mipLevelCount(int width, int height);
// Counts the depth as a side: for 3D textures only, not for the layers of an array.
int mipLevelCount(int width, int height, int depth);
