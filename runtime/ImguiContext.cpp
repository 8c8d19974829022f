#include "runtime/ImguiContext.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

namespace {

// Handed to ImGui when the GLFW clock went backwards (pause, scrub, set-row): ImGui aborts on
// a delta that is not positive.
constexpr float fallbackDeltaTime = 1.0f / 1000.0f;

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
    initialised = true;
    return false;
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
    ImGui_ImplOpenGL3_NewFrame();
    // The platform backend shows the system cursor again on every frame; a cursor the demo hid
    // (windowed, from part loading until the debug view) must stay hidden.
    ImGuiIO& io = ImGui::GetIO();
    const ImGuiConfigFlags configFlags = io.ConfigFlags;
    if (glfwGetInputMode(window, GLFW_CURSOR) == GLFW_CURSOR_HIDDEN)
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui_ImplGlfw_NewFrame();
    io.ConfigFlags = configFlags;
    if (!(io.DeltaTime > 0.0f))
        io.DeltaTime = fallbackDeltaTime;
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
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext(context);
        context = nullptr;
    }
    initialised = false;
}
