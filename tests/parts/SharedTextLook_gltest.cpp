// The parts share the text renderers: a part's picture at a time is the same whichever parts
// were drawn before it.
#include "gl/ResourceManagerGroup.h"
#include "parts/part_Starfield.h"
#include "parts/part_greets.h"
#include "tests/parts/DemoPartsFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using SharedTextLook = DemoPartsFixture<640, 360>;

TEST_F(SharedTextLook, StarfieldCaptionLooksTheSameAfterTheGreetings) {
    part_Starfield starfield("starfield");
    ASSERT_TRUE(starfield.init(demoScript["demoparts"]["starfield"]));
    part_greets greets("greets");
    ASSERT_TRUE(greets.init(demoScript["demoparts"]["greets"]));

    // Row 48 of the sample: the starfield with its caption.
    const std::vector<unsigned char> fresh = frame(starfield, 3.0);
    frame(greets, 3.0);
    const std::vector<unsigned char> afterGreets = frame(starfield, 3.0);
    EXPECT_EQ(differingPixels(fresh, afterGreets), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    rootGroup.deleteGroup("starfield");
    rootGroup.deleteGroup("greets");
}

} // namespace
