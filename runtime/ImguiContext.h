#pragma once

struct GLFWwindow;
struct ImGuiContext;

// Creates, drives and destroys one Dear ImGui context for one GLFW window, with the GLFW
// platform backend and our own OpenGL renderer backend.
class ImguiContext {
public:
    ImguiContext() = default;
    ImguiContext(const ImguiContext&) = delete;
    ImguiContext& operator=(const ImguiContext&) = delete;
    ~ImguiContext();

    // Reports failure as true: a backend that cannot start leaves the context created but not
    // initialised.
    virtual bool init(GLFWwindow* window, int configFlags);
    virtual void makeCurrent();
    // Polls window events and begins a debug-interface frame. A frame still open is ended
    // first, so a second call in one frame drops the windows built so far.
    virtual void newFrame();
    // Windows built between beginHidden and endHidden go to a scratch context of their own:
    // they are neither drawn nor given input, and the frame begun by newFrame goes on after.
    // No events may be polled in between.
    void beginHidden();
    void endHidden();
    // Draws the frame over the window's whole framebuffer.
    virtual void render();
    virtual void shutdown();

    bool isInitialised() const { return initialised; }

private:
    GLFWwindow* window = nullptr;
    ImGuiContext* context = nullptr;
    // The scratch context of beginHidden, made on first use; never rendered.
    ImGuiContext* hiddenContext = nullptr;
    // The context current when beginHidden switched away from it.
    ImGuiContext* outerContext = nullptr;
    bool initialised = false;
};

extern ImguiContext imguiContext;
