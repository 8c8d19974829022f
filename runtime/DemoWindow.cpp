#include "runtime/DemoWindow.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cmath>

bool DemoWindow::open(const char* caption) {
    // The context hints (4.5 core) were set by the caller before the setup dialog.
    glfwWindowHint(GLFW_RED_BITS, redBits);
    glfwWindowHint(GLFW_GREEN_BITS, greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, blueBits);
    glfwWindowHint(GLFW_REFRESH_RATE, refreshRate);
    handle = glfwCreateWindow(width, height, caption, windowed ? nullptr : monitor, nullptr);
    if (!handle) {
        return true;
    }

    // libepoxy resolves the GL entry points of the current context on first use.
    glfwMakeContextCurrent(handle);
    glfwSwapInterval(vsync ? 1 : 0);

    // The framebuffer is not queried: the requested size holds until the first callback.
    framebufferWidth = width;
    framebufferHeight = height;
    renderScale = requestedScale;
    updateViewport(width, height);
    viewportSizeAtOpen = viewportSize;

    glfwSetWindowUserPointer(handle, this);
    glfwSetFramebufferSizeCallback(handle, &DemoWindow::onFramebufferSize);

    if (windowed) {
        int windowWidth = 0, windowHeight = 0;
        glfwGetWindowSize(handle, &windowWidth, &windowHeight);
        int areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
        glfwGetMonitorWorkarea(glfwGetPrimaryMonitor(), &areaX, &areaY, &areaWidth, &areaHeight);
        glfwSetWindowPos(handle, areaX + (areaWidth - windowWidth) / 2,
                         areaY + (areaHeight - windowHeight) / 2);
    }
    return false;
}

void DemoWindow::updateViewport(int w, int h) {
    const double a = aspect;
    if (!(a > 0.0) || !std::isfinite(a)) {
        // A zero, negative or non-finite ratio ("aspect_y" 0, a negative "aspect_x") has no
        // letterbox; its products would overflow the int conversion. Use the whole framebuffer.
        viewportSize = {w, h};
    } else if (static_cast<double>(w) / h >= a) {
        // Zero height gives an infinite ratio and a zero-sized viewport, 0 / 0 compares false.
        viewportSize = {static_cast<int>(a * h), h};
    } else {
        viewportSize = {w, static_cast<int>(w / a)};
    }
    viewportPosition = {(w - viewportSize.x) / 2, (h - viewportSize.y) / 2};
    framebufferWidth = w;
    framebufferHeight = h;
}

void DemoWindow::onFramebufferSize(GLFWwindow* window, int width, int height) {
    if (auto* self = static_cast<DemoWindow*>(glfwGetWindowUserPointer(window))) {
        self->updateViewport(width, height);
    }
}

void DemoWindow::makeCurrent() {
    glfwMakeContextCurrent(handle);
}

void DemoWindow::destroy() {
    // Safe before open and when called twice: glfwDestroyWindow does not accept null.
    if (handle) {
        glfwDestroyWindow(handle);
        handle = nullptr;
    }
}
