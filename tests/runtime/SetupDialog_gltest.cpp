#include "runtime/DemoWindow.h"
#include "runtime/ImguiContext.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
// After gtest: Xlib's None and Bool macros clash with its names.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<int> glfwErrors;

// The few Xlib calls a viewer's actions need, loaded at run time (the tests link no X library).
struct Xlib {
    void* lib = dlopen("libX11.so.6", RTLD_NOW);
    template <typename F> F* get(const char* name) {
        return reinterpret_cast<F*>(dlsym(lib, name));
    }
    ~Xlib() {
        if (lib)
            dlclose(lib);
    }
};

// Each test brings GLFW up with the context hints start-up sets; a failing dialog terminates it.
class SetupDialogTest : public ::testing::Test {
protected:
    // An X server resets when its last client leaves, and refuses connections meanwhile:
    // a connection held for the whole suite keeps GLFW's re-initialisation from racing it.
    static void SetUpTestSuite() {
        keeper = std::make_unique<Xlib>();
        display = keeper->get<decltype(XOpenDisplay)>("XOpenDisplay")(nullptr);
    }
    static void TearDownTestSuite() {
        if (display)
            keeper->get<decltype(XCloseDisplay)>("XCloseDisplay")(display);
        keeper.reset();
    }

    void SetUp() override {
        glfwErrors.clear();
        glfwSetErrorCallback([](int code, const char* text) {
            glfwErrors.push_back(code);
            std::fprintf(stderr, "GLFW error: %s\n", text);
        });
        ASSERT_TRUE(glfwInit());
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    }
    void TearDown() override { glfwTerminate(); }

    DemoWindow window;
    static inline std::unique_ptr<Xlib> keeper;
    static inline Display* display = nullptr;
};

TEST_F(SetupDialogTest, AutostartTakesScriptValuesAndFirstMonitor) {
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    ASSERT_NE(mode, nullptr);
    struct Case {
        glm::ivec2 size, expected;
    };
    for (const Case& c :
         {Case{{0, 0}, {mode->width, mode->height}}, Case{{800, 0}, {mode->width, mode->height}},
          Case{{800, 600}, {800, 600}}}) {
        ASSERT_TRUE(window.setup(16.0 / 9.0, true, c.size, true, false, true, 1.0f));
        EXPECT_EQ(window.monitor, glfwGetPrimaryMonitor());
        EXPECT_EQ(glm::ivec2(window.width, window.height), c.expected);
        EXPECT_EQ(window.redBits, mode->redBits);
        EXPECT_EQ(window.blueBits, mode->blueBits);
        EXPECT_EQ(window.refreshRate, -1); // no preference
        EXPECT_TRUE(window.windowed);
        EXPECT_FALSE(window.vsync);
        EXPECT_TRUE(window.isVideoExport());
        EXPECT_DOUBLE_EQ(window.aspect, 16.0 / 9.0);
        EXPECT_EQ(window.requestedScale, 1.0f);
    }
    EXPECT_EQ(window.getHandle(), nullptr);

    // Without the dialog the window keeps GLFW's default: resizable.
    ASSERT_FALSE(window.open("autostart"));
    EXPECT_EQ(glfwGetWindowAttrib(window.getHandle(), GLFW_RESIZABLE), GLFW_TRUE);
    window.destroy();
}

TEST_F(SetupDialogTest, DialogThatCannotBeCreatedEndsWithoutTouchingANullWindow) {
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 9); // no such context: the dialog fails
    ImguiContext ui;
    EXPECT_FALSE(window.setup(16.0 / 9.0, false, {0, 0}, true, true, false, 1.0f));
    ASSERT_FALSE(glfwErrors.empty());
    EXPECT_NE(glfwErrors.front(), GLFW_NOT_INITIALIZED);
    size_t errorsBefore = glfwErrors.size();

    // What teardown does next: neither may reach GLFW, which is gone now.
    ui.shutdown();
    window.destroy();
    EXPECT_EQ(glfwErrors.size(), errorsBefore);
    EXPECT_EQ(window.getHandle(), nullptr);

    // GLFW was terminated by setup.
    glfwGetPrimaryMonitor();
    ASSERT_EQ(glfwErrors.size(), errorsBefore + 1);
    EXPECT_EQ(glfwErrors.back(), GLFW_NOT_INITIALIZED);
}

// The dialog's window on the X server, once it is mapped; 0 while there is none.
Window findDialog(Xlib& x, Display* display) {
    auto* rootWindow = x.get<decltype(XDefaultRootWindow)>("XDefaultRootWindow");
    auto* queryTree = x.get<decltype(XQueryTree)>("XQueryTree");
    auto* fetchName = x.get<decltype(XFetchName)>("XFetchName");
    auto* attributes = x.get<decltype(XGetWindowAttributes)>("XGetWindowAttributes");
    auto* xfree = x.get<decltype(XFree)>("XFree");
    Window dialog = 0;
    Window rootReturn, parent, *children = nullptr;
    unsigned count = 0;
    queryTree(display, rootWindow(display), &rootReturn, &parent, &children, &count);
    for (unsigned i = 0; i < count && !dialog; ++i) {
        char* name = nullptr;
        XWindowAttributes attr{};
        if (fetchName(display, children[i], &name) && name) {
            if (std::strcmp(name, "Quorvane :: trelkin - Jan  7 2022 :: setup") == 0 &&
                attributes(display, children[i], &attr) && attr.map_state == IsViewable)
                dialog = children[i];
            xfree(name);
        }
    }
    if (children)
        xfree(children);
    return dialog;
}

// Acts on the dialog window from a second X connection, as the viewer would, again and again
// until setup returns: a window that went away meanwhile only makes one try miss.
void actOnDialog(std::atomic<bool>& done, const std::function<void(Xlib&, Display*, Window)>& act) {
    Xlib x;
    // Requests on a window destroyed meanwhile are expected; Xlib's default handler exits.
    x.get<decltype(XSetErrorHandler)>("XSetErrorHandler")([](Display*, XErrorEvent*) { return 0; });
    Display* display = x.get<decltype(XOpenDisplay)>("XOpenDisplay")(nullptr);
    ASSERT_NE(display, nullptr);
    // Far above what a loaded machine takes to show the dialog and run its turns.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (!done) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The dialog would wait for the viewer for ever: fail now rather than hang.
            std::fprintf(stderr, "the setup dialog did not react\n");
            std::abort();
        }
        if (Window dialog = findDialog(x, display)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // a few dialog frames
            if (!done)
                act(x, display, dialog);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    x.get<decltype(XCloseDisplay)>("XCloseDisplay")(display);
}

TEST_F(SetupDialogTest, ClosingTheDialogCancels) {
    std::atomic<bool> done = false;
    std::thread viewer(actOnDialog, std::ref(done), [](Xlib& x, Display* display, Window w) {
        auto* internAtom = x.get<decltype(XInternAtom)>("XInternAtom");
        auto* sendEvent = x.get<decltype(XSendEvent)>("XSendEvent");
        auto* flush = x.get<decltype(XFlush)>("XFlush");
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = internAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(internAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        sendEvent(display, w, False, NoEventMask, &event);
        flush(display);
    });
    testing::internal::CaptureStderr();
    bool accepted = window.setup(16.0 / 9.0, false, {0, 0}, true, true, false, 1.0f);
    const std::string errors = testing::internal::GetCapturedStderr();
    done = true;
    viewer.join();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(window.width, 0); // nothing stored
    // The run ends with exit code 1: it says why.
    EXPECT_NE(errors.find("setup: the dialog was closed"), std::string::npos) << errors;
}

TEST_F(SetupDialogTest, PressingRunStoresTheCurrentModeAndHighestRate) {
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    std::atomic<bool> done = false;
    std::thread viewer(actOnDialog, std::ref(done), [](Xlib& x, Display* display, Window w) {
        auto* warpPointer = x.get<decltype(XWarpPointer)>("XWarpPointer");
        auto* setInputFocus = x.get<decltype(XSetInputFocus)>("XSetInputFocus");
        auto* sendEvent = x.get<decltype(XSendEvent)>("XSendEvent");
        auto* flush = x.get<decltype(XFlush)>("XFlush");
        for (int type : {ButtonPress, ButtonRelease}) {
            // Focus and pointer again each time: other test programs share the X server.
            // The button fills the lower part of the 480 by 320 dialog.
            setInputFocus(display, w, RevertToParent, CurrentTime);
            warpPointer(display, None, w, 0, 0, 0, 0, 240, 290);
            flush(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.window = w;
            event.xbutton.button = Button1;
            event.xbutton.x = 240;
            event.xbutton.y = 290;
            event.xbutton.same_screen = True;
            sendEvent(display, w, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                      &event);
            flush(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    // The size the script gives does not reach the dialog; its boxes start from the arguments.
    bool accepted = window.setup(2.0, false, {640, 480}, false, true, true, 1.0f);
    done = true;
    viewer.join();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(window.monitor, glfwGetPrimaryMonitor());
    EXPECT_EQ(glm::ivec2(window.width, window.height), glm::ivec2(mode->width, mode->height));
    EXPECT_EQ(window.greenBits, mode->greenBits);
    EXPECT_EQ(window.refreshRate, mode->refreshRate); // the only, so the highest, rate
    EXPECT_FALSE(window.windowed);
    EXPECT_TRUE(window.vsync);
    EXPECT_TRUE(window.isVideoExport());
    EXPECT_DOUBLE_EQ(window.aspect, 2.0);

    // The dialog's hints stay: a windowed demo window opened after it cannot be resized.
    window.windowed = true;
    ASSERT_FALSE(window.open("after the dialog"));
    EXPECT_EQ(glfwGetWindowAttrib(window.getHandle(), GLFW_RESIZABLE), GLFW_FALSE);
    window.destroy();
}

} // namespace
