#pragma once

#include <glm/glm.hpp>

struct GLFWwindow;
struct GLFWmonitor;

// The one display window of a run: the viewer's choices, the GLFW window with its GL context,
// and the letterbox viewport of the script's aspect ratio centred in the framebuffer.
class DemoWindow {
public:
    // Choices, filled in by setup (the setup dialog or the script with autostart).
    GLFWmonitor* monitor = nullptr;
    int width = 0;
    int height = 0;
    int redBits = 0;
    int greenBits = 0;
    int blueBits = 0;
    int refreshRate = -1; // -1: no preference
    float requestedScale = 1.0f;
    bool windowed = false;
    bool vsync = false;

    // State of the open window.
    int framebufferWidth = 0;
    int framebufferHeight = 0;
    float renderScale = 1.0f;
    bool renderToVideo = false;
    double aspect = 0.0;
    glm::ivec2 viewportPosition{0, 0};
    glm::ivec2 viewportSize{0, 0};
    glm::ivec2 viewportSizeAtOpen{0, 0};
    GLFWwindow* handle = nullptr;

    // Lets the viewer choose monitor, mode, windowed, vsync and video export (or takes the
    // script's values with autostart) and stores the choices; false when the dialog was closed
    // or cannot be shown. Defined with the setup dialog.
    bool setup(double aspect, bool autostart, glm::ivec2 size, bool windowed, bool vsync,
               bool renderToVideo, float scale);

    // Creates the window and its context from the choices. Reports failure as true.
    bool open(const char* caption);
    // Letterbox viewport for a framebuffer of w by h pixels.
    void updateViewport(int w, int h);
    // GLFW framebuffer-size callback; finds the window through its user pointer.
    static void onFramebufferSize(GLFWwindow* window, int width, int height);
    void makeCurrent();
    void destroy();
    void setScale(float scale) { renderScale = scale; }

    GLFWwindow* getHandle() const { return handle; }
    glm::ivec4 getRect() const { return {0, 0, framebufferWidth, framebufferHeight}; }
    glm::ivec4 getViewport() const {
        return {viewportPosition.x, viewportPosition.y, viewportSize.x, viewportSize.y};
    }
    glm::ivec2 getViewportSize() const { return viewportSize; }
    glm::ivec2 getRenderSize() const { return glm::ivec2(glm::vec2(viewportSize) * renderScale); }
    float getScale() const { return renderScale; }
    float getAspect() const { return static_cast<float>(aspect); }
    // Fraction of the target allocated at the size at open that the current viewport covers.
    glm::vec2 getViewportScale() const {
        return glm::vec2(viewportSize) * renderScale / glm::vec2(viewportSizeAtOpen);
    }
    bool isVideoExport() const { return renderToVideo; }
    DemoWindow& getSettings() { return *this; }
};

extern DemoWindow demoWindow;
