/*
 * Gives GL tests one hidden window whose context is made on the first call to glContext and reused
 * from then on. It also reads back single pixels. GlTest drains the GL error queue before and
 * after each test, so a test sees only the errors it caused itself.
 */
#include "tests/support/GlContext.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {

GLFWwindow* glContext() {
    // The static's initializer runs once. Without a context no GL test can run, so a failure
    // aborts the process.
    static GLFWwindow* window = [] {
        glfwSetErrorCallback([](int, const char* text) { std::fprintf(stderr, "GLFW: %s\n", text); });
        if (!glfwInit()) {
            std::fprintf(stderr, "GL tests need a display (run them under xvfb-run)\n");
            std::abort();
        }
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        GLFWwindow* w = glfwCreateWindow(64, 64, "gltest", nullptr, nullptr);
        if (!w) {
            std::fprintf(stderr, "no OpenGL 4.5 core context\n");
            std::abort();
        }
        glfwMakeContextCurrent(w);
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
        return w;
    }();
    return window;
}

Rgba readPixel(int x, int y) {
    Rgba p{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    // The pack alignment goes back to 4, the GL default, so other readbacks keep their usual row
    // padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return p;
}

} // namespace testsupport

void GlTest::SetUp() {
    testsupport::glContext();
    // Each glGetError call clears one error flag, so it is called until none is left.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GlTest::TearDown() {
    while (glGetError() != GL_NO_ERROR) {
    }
}
