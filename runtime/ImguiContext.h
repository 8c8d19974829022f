#pragma once

#include <chrono>
#include <deque>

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
    // first, so a second call in one frame drops the windows built so far. Key and character
    // events reach the debug interface here, in order, as many as it can tell apart in one
    // frame; the rest wait for the next frames, so a tap shorter than a frame is never lost.
    // The frame's delta is the real time since the last frame began, whatever the demo's clock
    // did: ImGui::GetTime is the debug interface's own time.
    virtual void newFrame();
    // Windows built between beginHidden and endHidden go to a scratch context of their own:
    // they are neither drawn nor given input, they see the interface's time, and the frame
    // begun by newFrame goes on after.
    // No events may be polled in between.
    void beginHidden();
    void endHidden();
    // Draws the frame over the window's whole framebuffer.
    virtual void render();
    virtual void shutdown();

    bool isInitialised() const { return initialised; }
    // Whether a text field of the debug interface has the keyboard: ESC then goes to the field,
    // which it leaves.
    bool isTypingText() const;

private:
    // A key or character event on its way to the platform backend.
    struct InputEvent {
        bool isKey;
        int key;
        int scancode;
        int action;
        int mods;
        unsigned codepoint;
    };
    using KeyCallback = void (*)(GLFWwindow*, int, int, int, int);
    using CharCallback = void (*)(GLFWwindow*, unsigned);
    static void onKey(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void onChar(GLFWwindow* window, unsigned codepoint);
    static ImguiContext* ofWindow(GLFWwindow* window);
    void deliverInput();

    GLFWwindow* window = nullptr;
    ImGuiContext* context = nullptr;
    // The scratch context of beginHidden, made on first use; never rendered.
    ImGuiContext* hiddenContext = nullptr;
    // The context current when beginHidden switched away from it.
    ImGuiContext* outerContext = nullptr;
    // The platform backend's own callbacks, which the queued events are handed to.
    KeyCallback backendKey = nullptr;
    CharCallback backendChar = nullptr;
    std::deque<InputEvent> pendingInput;
    // When the last frame began, on a clock the demo never sets: the frames' deltas.
    std::chrono::steady_clock::time_point lastFrameStart;
    bool framesBegun = false;
    // The initialised contexts, for the callbacks to find a window's own. A plain list: the
    // global context shuts down while the process's statics are being destroyed.
    static inline ImguiContext* firstInitialised = nullptr;
    ImguiContext* nextInitialised = nullptr;
    bool initialised = false;
};

extern ImguiContext imguiContext;
