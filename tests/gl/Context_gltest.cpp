/*
 * Checks that the test context is OpenGL 4.5 or newer with the core profile, and that a red clear
 * reads back as red at the origin.
 */
#include "tests/support/GlContext.h"

#include <string>

using ContextTest = GlTest;

TEST_F(ContextTest, GivesOpenGL45Core) {
    GLint major = 0, minor = 0, mask = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    EXPECT_GE(major * 10 + minor, 45);
    EXPECT_TRUE(mask & GL_CONTEXT_CORE_PROFILE_BIT);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    auto p = testsupport::readPixel(0, 0);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
}
