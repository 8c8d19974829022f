#pragma once

#include <cmath>
#include <limits>

// Truncates toward zero like a cast, but defined for every input: NaN gives 0 and values past
// the int range saturate, so a damaged or extreme track value cannot reach undefined behaviour.
inline int truncateToInt(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
