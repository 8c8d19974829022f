/*
 * Checks how a track value maps to a part index, and how that index maps to a part name.
 */
#include "runtime/Effector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Values truncate toward zero, so -0.5 gives 0 and 6.99 gives 6. NaN, infinities, -1 and 1e12 give
// -1, while 2147483647.5 still fits as 2147483647. Index 8 and -1 have no name.
TEST(Effector, TrackValueToPart) {
    struct Case {
        double value;
        int index;
        const char* part;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, 0, "starfield"},  {1.0, 1, "rings"},
        {2.5, 2, "zq47video"},  {3.0, 3, "amigafield"},
        {4.0, 4, "freedir"},    {5.0, 5, "metaballs"},
        {6.99, 6, "twister"},   {7.9, 7, "greets"},
        {-0.5, 0, "starfield"}, {8.0, 8, nullptr},
        {-1.0, -1, nullptr},    {std::nan(""), -1, nullptr},
        {inf, -1, nullptr},     {-inf, -1, nullptr},
        {1e12, -1, nullptr},    {2147483647.5, 2147483647, nullptr},
    };
    for (const Case& c : cases) {
        int index = partIndexFromTrack(c.value);
        EXPECT_EQ(index, c.index) << c.value;
        const char* part = effectorPartName(index);
        if (c.part)
            EXPECT_STREQ(part, c.part) << c.value;
        else
            EXPECT_EQ(part, nullptr) << c.value;
    }
}
