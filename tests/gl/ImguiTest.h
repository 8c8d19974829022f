#pragma once

#include "gl/Shader.h"
#include "runtime/DemoWindow.h"
#include "tests/support/GlContext.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace imguitest {

// What ImGui's logging wrote; it "copies to the clipboard" whenever a window ends, which also
// ends logging, so the views' text is gathered here.
inline std::string logged;

// Whether the text a frame printed holds `part`.
inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The windows built so far that show `title` (not their child regions): their names are the
// title, "##" or "###", and an identity of their own.
inline std::vector<ImGuiWindow*> windowsTitled(const std::string& title) {
    std::vector<ImGuiWindow*> found;
    for (ImGuiWindow* window : GImGui->Windows) {
        const bool child = window->Flags & ImGuiWindowFlags_ChildWindow;
        if (!child && std::string_view(window->Name).starts_with(title + "##")) {
            found.push_back(window);
        }
    }
    return found;
}

// The one window that shows `title`; null when there is none, or more than one.
inline ImGuiWindow* windowTitled(const std::string& title) {
    const auto found = windowsTitled(title);
    return found.size() == 1 ? found.front() : nullptr;
}

// The shader's editor window, once a frame has drawn it.
inline ImGuiWindow* shaderEditorWindow(Shader& shader) {
    return windowTitled("edit shader: " + std::string(shader.getName()));
}

// A new ImGui context, made current: a 1280 x 720 display, its font built, no imgui.ini.
inline ImGuiContext* newContext() {
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    return context;
}

// A Dear ImGui context without platform or renderer backend: frames are built and ended like
// the player's, nothing is drawn. Assertions are on, so a misuse aborts the test.
class ImguiTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        newContext();
        ImGuiIO& io = ImGui::GetIO();
        io.SetClipboardTextFn = [](void*, const char* text) { logged += text; };
        demoWindow.framebufferWidth = 1000;
        demoWindow.framebufferHeight = 800;
    }
    void TearDown() override {
        ImGui::DestroyContext();
        GlTest::TearDown();
    }

    // One frame drawing `body` inside a window with every tree node opened, up to the end of
    // the first window it begins itself; the text it printed.
    std::string frame(const std::function<void()>& body) {
        ImGui::GetIO().DeltaTime = frameSeconds;
        ImGui::NewFrame();
        ImGui::Begin("view");
        logged.clear();
        ImGui::LogToClipboard(16);
        body();
        ImGui::LogFinish();
        ImGui::End();
        ImGui::Render();
        return logged;
    }

    // One frame without logging (tree nodes keep their own state).
    void plainFrame(const std::function<void()>& body) {
        ImGui::GetIO().DeltaTime = frameSeconds;
        ImGui::NewFrame();
        body();
        ImGui::Render();
    }

    // What each frame adds to ImGui's time.
    float frameSeconds = 1.0f / 60.0f;

    // Moves the mouse to `at`, presses and releases it over three frames.
    void click(ImVec2 at, const std::function<void()>& body) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        plainFrame(body);
        io.MouseDown[0] = true;
        plainFrame(body);
        io.MouseDown[0] = false;
        plainFrame(body);
    }
};

} // namespace imguitest
