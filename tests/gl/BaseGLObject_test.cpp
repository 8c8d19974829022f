/*
 * Checks that assigning one GL object wrapper to another moves the handle and name to the target
 * and marks only the source as handed over.
 */
#include "gl/BaseGLObject.h"

#include <gtest/gtest.h>

namespace {
struct Probe : BaseGLObject {
    Probe(std::string n, GLuint h) : BaseGLObject(std::move(n)) { handle = h; }
};
} // namespace

TEST(BaseGLObject, AssignmentHandsTheGLObjectOver) {
    Probe source("src", 7);
    Probe target("dst", 3);
    target = source;
    EXPECT_EQ(target.getHandle(), 7u);
    EXPECT_STREQ(target.getName(), "src");
    EXPECT_TRUE(source.isHandedOver());
    EXPECT_FALSE(target.isHandedOver());
    // A wrapper that already holds a GL name refuses create.
    EXPECT_FALSE(target.create(GL_TEXTURE_2D));
}
