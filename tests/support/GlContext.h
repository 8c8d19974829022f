#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

struct GLFWwindow;

namespace testsupport {

// The process-wide hidden window with an OpenGL 4.5 core context, made current on first use.
// Lower-left origin with zero-to-one depth and seamless cube maps, as the player sets them.
GLFWwindow* glContext();

// Reads back the RGBA8 pixel at (x, y) of the bound read framebuffer.
struct Rgba {
    unsigned char r, g, b, a;
};
Rgba readPixel(int x, int y);

} // namespace testsupport

// Base fixture of GL tests: one shared context, no pending GL error before each test.
class GlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::glContext(); }
    void SetUp() override;
    void TearDown() override;
};
