/*
 * Gives a test suite one hidden 256x160 GLFW window, created once in SetUpTestSuite and shared
 * through the static `window`. Each test makes that window current before GlTest's own setup and
 * initialises `ui` on it, so interface frames draw there. After the suite the window is destroyed
 * and the shared glContext() is made current again.
 */
#pragma once

// A debug-interface context on a hidden window of its own, current for each test.
#include "runtime/ImguiContext.h"
#include "tests/support/GlContext.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

namespace testsupport {

class ImguiWindowTest : public GlTest {
protected:
    static constexpr int windowWidth = 256;
    static constexpr int windowHeight = 160;

    static void SetUpTestSuite() {
        GlTest::SetUpTestSuite();
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(windowWidth, windowHeight, "imgui", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    static void TearDownTestSuite() {
        glfwDestroyWindow(window);
        glfwMakeContextCurrent(glContext());
    }

    void SetUp() override {
        glfwMakeContextCurrent(window);
        GlTest::SetUp();
        ASSERT_FALSE(ui.init(window, 0));
        ImGui::GetIO().IniFilename = nullptr;
    }
    void TearDown() override {
        ui.shutdown();
        GlTest::TearDown();
    }

    static inline GLFWwindow* window = nullptr;
    ImguiContext ui;
};

} // namespace testsupport
