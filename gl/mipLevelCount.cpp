#include "gl/mipLevelCount.h"

#include <algorithm>
#include <cmath>

int mipLevelCount(int width) {
    // log2 of 0 or less is not finite, and converting that to int is undefined: no levels,
    // which GL rejects like any storage of an empty size.
    if (width < 1)
        return 0;
    // The ceiling of log2(1) is 0, but a 1-texel side still has its base level.
    return std::max(1, static_cast<int>(std::ceil(std::log2(double(width)))));
}

int mipLevelCount(int width, int height) {
    return mipLevelCount(std::max(width, height));
}

int mipLevelCount(int width, int height, int depth) {
    return mipLevelCount(std::max({width, height, depth}));
}
