#pragma once

// Level count used by the storage operations that take none: the ceiling of log2 of the
// largest side. A power of two gets no 1x1 level, and a largest side of 1 (or less) gives 0
// levels.
int mipLevelCount(int width);
int mipLevelCount(int width, int height);
int mipLevelCount(int width, int height, int depth);
