#include "runtime/ImguiContext.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Handed to ImGui for a frame that took no measurable time (two frames begun in one turn):
// ImGui aborts on a delta that is not positive.
constexpr float fallbackDeltaTime = 1.0f / 1000.0f;
// The first frame's delta, as the platform backend gives it.
constexpr float firstDeltaTime = 1.0f / 60.0f;

// Whether ImGui acts on the key: one of the keys it maps (editing and navigation keys), except
// the letters and the space bar, which it reads only as shortcuts with Ctrl or Super and which
// otherwise arrive as characters.
bool actsOnKey(int key, int mods) {
    const ImGuiIO& io = ImGui::GetIO();
    if (std::find(std::begin(io.KeyMap), std::end(io.KeyMap), key) == std::end(io.KeyMap))
        return false;
    return key >= GLFW_KEY_ESCAPE || (mods & (GLFW_MOD_CONTROL | GLFW_MOD_SUPER)) != 0;
}

} // namespace

ImguiContext::~ImguiContext() {
    if (initialised || hiddenContext)
        shutdown();
}

bool ImguiContext::init(GLFWwindow* window, int configFlags) {
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGui::GetIO().ConfigFlags |= configFlags;
    if (!ImGui_ImplGlfw_InitForOpenGL(window, true))
        return true;
    if (!ImGui_ImplOpenGL3_Init("#version 410 core"))
        return true;
    ImGui::StyleColorsDark();
    this->window = window;
    // Keys and characters are queued in front of the platform backend, which would set ImGui's
    // key state straight away: a press released before the next frame would never show.
    backendKey = glfwSetKeyCallback(window, &ImguiContext::onKey);
    backendChar = glfwSetCharCallback(window, &ImguiContext::onChar);
    nextInitialised = firstInitialised;
    firstInitialised = this;
    framesBegun = false;
    initialised = true;
    return false;
}

ImguiContext* ImguiContext::ofWindow(GLFWwindow* window) {
    ImguiContext* found = firstInitialised;
    while (found && found->window != window)
        found = found->nextInitialised;
    return found;
}

void ImguiContext::onKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
    if (ImguiContext* owner = ofWindow(window))
        owner->pendingInput.push_back({true, key, scancode, action, mods, 0});
}

void ImguiContext::onChar(GLFWwindow* window, unsigned codepoint) {
    if (ImguiContext* owner = ofWindow(window))
        owner->pendingInput.push_back({false, 0, 0, 0, 0, codepoint});
}

// ImGui 1.86 sees a key as down or up once a frame and applies a frame's characters before its
// keys. So a key it acts on changes at most once a frame, and a frame carries either characters
// or presses of such keys, never both; the first event that does not fit waits, with all after
// it, for the next frame.
void ImguiContext::deliverInput() {
    std::vector<int> changedKeys;
    bool characters = false;
    bool presses = false;
    while (!pendingInput.empty()) {
        const InputEvent event = pendingInput.front();
        if (!event.isKey) {
            if (presses)
                break;
            characters = true;
            if (backendChar)
                backendChar(window, event.codepoint);
        } else {
            if (event.action != GLFW_REPEAT && actsOnKey(event.key, event.mods)) {
                const bool press = event.action == GLFW_PRESS;
                if (std::count(changedKeys.begin(), changedKeys.end(), event.key) > 0 ||
                    (press && characters))
                    break;
                changedKeys.push_back(event.key);
                presses = presses || press;
            }
            if (backendKey)
                backendKey(window, event.key, event.scancode, event.action, event.mods);
        }
        pendingInput.pop_front();
    }
}

bool ImguiContext::isTypingText() const {
    return initialised && context->ActiveId != 0 && context->ActiveId == context->InputTextState.ID;
}

void ImguiContext::makeCurrent() {
    ImGui::SetCurrentContext(context);
}

void ImguiContext::newFrame() {
    makeCurrent();
    glfwPollEvents();
    // Without backends ImGui cannot start a frame; events are still polled for the caller.
    if (!initialised)
        return;
    // ImGui asserts on a second NewFrame within one frame.
    if (context->WithinFrameScope)
        ImGui::EndFrame();
    deliverInput();
    ImGui_ImplOpenGL3_NewFrame();
    // The platform backend shows the system cursor again on every frame; a cursor the demo hid
    // (windowed, from part loading until the debug view) must stay hidden.
    ImGuiIO& io = ImGui::GetIO();
    const ImGuiConfigFlags configFlags = io.ConfigFlags;
    if (glfwGetInputMode(window, GLFW_CURSOR) == GLFW_CURSOR_HIDDEN)
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui_ImplGlfw_NewFrame();
    io.ConfigFlags = configFlags;
    // The backend's delta comes from GLFW's time, which the demo's clock sets back to the
    // stopped time on every turn: key repeat, double clicks and the text cursor would stand
    // still. The interface keeps its own steady time instead.
    const auto now = std::chrono::steady_clock::now();
    io.DeltaTime =
        framesBegun ? std::chrono::duration<float>(now - lastFrameStart).count() : firstDeltaTime;
    if (!(io.DeltaTime > 0.0f))
        io.DeltaTime = fallbackDeltaTime;
    lastFrameStart = now;
    framesBegun = true;
    ImGui::NewFrame();
}

void ImguiContext::beginHidden() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    if (!hiddenContext) {
        hiddenContext = ImGui::CreateContext();
        ImGui::SetCurrentContext(hiddenContext);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(1280.0f, 720.0f);
        io.DeltaTime = fallbackDeltaTime;
        // Widgets measure text: the font must exist, though nothing is ever drawn with it.
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    }
    outerContext = previous == hiddenContext ? context : previous;
    ImGui::SetCurrentContext(hiddenContext);
    if (hiddenContext->WithinFrameScope)
        ImGui::EndFrame();
    // The windows built here read the interface's time (shader auto-save): the same as the
    // outer frame's.
    if (outerContext)
        hiddenContext->Time = outerContext->Time - double(fallbackDeltaTime);
    ImGui::NewFrame();
}

void ImguiContext::endHidden() {
    if (!hiddenContext || ImGui::GetCurrentContext() != hiddenContext)
        return;
    ImGui::EndFrame();
    ImGui::SetCurrentContext(outerContext);
}

void ImguiContext::render() {
    if (!initialised)
        return;
    ImGui::Render();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
#ifdef IMGUI_HAS_VIEWPORT
    if (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_ViewportsEnable) {
        // Secondary viewports make their own contexts current.
        GLFWwindow* current = glfwGetCurrentContext();
        ImGui::UpdatePlatformWindows();
        ImGui::RenderPlatformWindowsDefault();
        glfwMakeContextCurrent(current);
    }
#endif
}

void ImguiContext::shutdown() {
    if (hiddenContext) {
        ImGui::DestroyContext(hiddenContext);
        hiddenContext = nullptr;
        ImGui::SetCurrentContext(context);
    }
    if (initialised) {
        makeCurrent();
        // The backend puts back the callbacks it found; ours go first.
        glfwSetKeyCallback(window, backendKey);
        glfwSetCharCallback(window, backendChar);
        ImguiContext** link = &firstInitialised;
        while (*link != this)
            link = &(*link)->nextInitialised;
        *link = nextInitialised;
        pendingInput.clear();
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext(context);
        context = nullptr;
    }
    initialised = false;
}
