// The sample production's captions at 1280x720, drawn by their parts through the shared chain
// with the production's tracks: the letters stand out from what lies between them.
#include "gl/ResourceManagerGroup.h"
#include "parts/part_amigafield.h"
#include "parts/part_freedir.h"
#include "tests/parts/DemoPartsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class CaptionReadability : public DemoPartsFixture<1280, 720> {
protected:
    // Luminance percentiles over the middle of the screen, inside the caption's lines: the
    // letters are the bright end, the gaps between them the dark end.
    struct Spread {
        int dark, bright;
    };
    static Spread captionSpread(const std::vector<unsigned char>& rgba) {
        std::vector<int> luma;
        for (int y = height * 46 / 100; y < height * 54 / 100; ++y) {
            for (int x = width * 35 / 100; x < width * 65 / 100; ++x) {
                const unsigned char* p = &rgba[(std::size_t(y) * width + x) * 4];
                luma.push_back((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
            }
        }
        std::sort(luma.begin(), luma.end());
        return {luma[luma.size() * 25 / 100], luma[luma.size() * 95 / 100]};
    }

    static void expectReadable(Part& part, double time) {
        // A white halo or a pale floor behind white letters leaves a spread of 20 to 70.
        Spread spread = captionSpread(frame(part, time));
        EXPECT_GT(spread.bright, 230) << part.getName() << " at " << time;
        EXPECT_GT(spread.bright - spread.dark, 85)
            << part.getName() << " at " << time << ": gaps " << spread.dark;
    }
};

TEST_F(CaptionReadability, AmigafieldAndFreedirCaptionsStandOut) {
    // In the production's order; the free-direction caption sets the amigafield caption's
    // colour itself.
    part_amigafield amigafield("amigafield");
    ASSERT_TRUE(amigafield.init(demoScript["demoparts"]["amigafield"]));
    part_freedir freedir("freedir");
    ASSERT_TRUE(freedir.init(demoScript["demoparts"]["freedir"]));
    for (double t : {15.25, 16.0, 16.75})
        expectReadable(amigafield, t);
    for (double t : {18.75, 19.25, 19.75})
        expectReadable(freedir, t);
    rootGroup.deleteGroup("amigafield");
    rootGroup.deleteGroup("freedir");
}

} // namespace
