#include "gl/mipLevelCount.h"

#include <algorithm>
#include <cmath>

int mipLevelCount(int width) {
    return static_cast<int>(std::ceil(std::log2(double(width))));
}

int mipLevelCount(int width, int height) {
    return mipLevelCount(std::max(width, height));
}

int mipLevelCount(int width, int height, int depth) {
    return mipLevelCount(std::max({width, height, depth}));
}
