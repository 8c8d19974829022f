// Key taps shorter than a frame: a press and its release read by the same poll still count,
// in the debug interface's text fields and for the frame loop's own keys.
#include "runtime/ImguiContext.h"
#include "runtime/KeyLatch.h"
#include "runtime/QuitRequests.h"
#include "tests/runtime/ImguiWindowTest.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>

namespace {

class KeyTapsTest : public testsupport::ImguiWindowTest {
protected:
    // The window's callbacks called as one poll of GLFW's events would call them.
    static void key(int key, int action, int mods = 0) {
        GLFWkeyfun callback = glfwSetKeyCallback(window, nullptr);
        glfwSetKeyCallback(window, callback);
        callback(window, key, 0, action, mods);
    }
    static void tap(int k, int mods = 0) {
        key(k, GLFW_PRESS, mods);
        key(k, GLFW_RELEASE, mods);
    }
    // Lower-case letters and spaces, each a key tap with its character between press and
    // release.
    static void type(const std::string& text) {
        GLFWcharfun callback = glfwSetCharCallback(window, nullptr);
        glfwSetCharCallback(window, callback);
        for (char c : text) {
            const int k = c == ' ' ? GLFW_KEY_SPACE : std::toupper(c);
            key(k, GLFW_PRESS);
            callback(window, static_cast<unsigned char>(c));
            key(k, GLFW_RELEASE);
        }
    }

    // One turn of frames around a text field; the first two frames give it the keyboard.
    void frame() {
        ui.newFrame();
        ImGui::Begin("keys");
        if (frames++ == 0)
            ImGui::SetKeyboardFocusHere();
        ImGui::InputText("field", &text);
        ImGui::End();
        ImGui::EndFrame();
    }
    // Frames enough for every queued event to arrive.
    void settle() {
        for (int i = 0; i < 20; ++i)
            frame();
    }

    std::string text;
    int frames = 0;
};

} // namespace

TEST_F(KeyTapsTest, TapsWithinOneFrameReachTheTextFieldInOrder) {
    struct Case {
        const char* name;
        std::string text;
        std::function<void()> keys;
        std::string want;
    };
    const Case cases[] = {
        {"backspaces between letters", "",
         [] {
             type("ab");
             tap(GLFW_KEY_BACKSPACE);
             tap(GLFW_KEY_BACKSPACE);
             type("c");
         },
         "c"},
        {"three backspaces", "hello",
         [] {
             for (int i = 0; i < 3; ++i)
                 tap(GLFW_KEY_BACKSPACE);
         },
         "he"},
        {"a letter after a cursor move", "ab",
         [] {
             tap(GLFW_KEY_LEFT);
             type("x");
         },
         "axb"},
        {"a selection with shift", "abc",
         [] {
             key(GLFW_KEY_LEFT_SHIFT, GLFW_PRESS, GLFW_MOD_SHIFT);
             tap(GLFW_KEY_LEFT, GLFW_MOD_SHIFT);
             tap(GLFW_KEY_LEFT, GLFW_MOD_SHIFT);
             key(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE);
             type("z");
         },
         "az"},
        {"select all with ctrl", "abc",
         [] {
             key(GLFW_KEY_LEFT_CONTROL, GLFW_PRESS, GLFW_MOD_CONTROL);
             tap(GLFW_KEY_A, GLFW_MOD_CONTROL);
             key(GLFW_KEY_LEFT_CONTROL, GLFW_RELEASE);
             type("z");
         },
         "z"},
    };
    for (const Case& c : cases) {
        ui.shutdown();
        ASSERT_FALSE(ui.init(window, 0));
        ImGui::GetIO().IniFilename = nullptr;
        frames = 0;
        text = c.text;
        frame();
        frame();
        ASSERT_TRUE(ui.isTypingText()) << c.name;
        // The field selects all its text when it takes the keyboard.
        tap(GLFW_KEY_END);
        settle();
        c.keys();
        settle();
        EXPECT_EQ(text, c.want) << c.name;
    }
}

TEST_F(KeyTapsTest, LatchCountsEachTapOnceAndPassesEveryEventOn) {
    KeyLatch latch(window, {GLFW_KEY_F11, GLFW_KEY_ESCAPE},
                   [this](int k) { return k != GLFW_KEY_ESCAPE || !ui.isTypingText(); });
    frame();
    frame();
    ASSERT_TRUE(ui.isTypingText());

    // Two taps read by one poll count once, as a key held down does; a later tap counts again.
    tap(GLFW_KEY_F11);
    tap(GLFW_KEY_F11);
    EXPECT_TRUE(latch.takePress(GLFW_KEY_F11));
    EXPECT_FALSE(latch.takePress(GLFW_KEY_F11));
    key(GLFW_KEY_F11, GLFW_PRESS);
    key(GLFW_KEY_F11, GLFW_REPEAT);
    EXPECT_TRUE(latch.takePress(GLFW_KEY_F11));
    key(GLFW_KEY_F11, GLFW_REPEAT);
    key(GLFW_KEY_F11, GLFW_RELEASE);
    EXPECT_FALSE(latch.takePress(GLFW_KEY_F11));

    // The text field goes on receiving keys through the latch. ESC goes to the field, which it
    // leaves; only then does ESC count.
    type("ok");
    settle();
    EXPECT_EQ(text, "ok");
    tap(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(latch.takePress(GLFW_KEY_ESCAPE));
    settle();
    EXPECT_FALSE(ui.isTypingText());
    tap(GLFW_KEY_ESCAPE);
    EXPECT_TRUE(latch.takePress(GLFW_KEY_ESCAPE));
    EXPECT_FALSE(latch.takePress(GLFW_KEY_F10)) << "a key the latch does not watch";
}

TEST_F(KeyTapsTest, LatchesOfOneWindowEachTakeTheirKeysWhateverOrderTheyGoIn) {
    const GLFWkeyfun before = glfwSetKeyCallback(window, nullptr);
    glfwSetKeyCallback(window, before);
    for (const bool firstGoesFirst : {true, false}) {
        auto first = std::make_unique<KeyLatch>(window, std::vector<int>{GLFW_KEY_F11});
        auto second = std::make_unique<KeyLatch>(window, std::vector<int>{GLFW_KEY_ESCAPE});
        frames = 0;
        text.clear();
        frame();
        frame();
        tap(GLFW_KEY_F11);
        tap(GLFW_KEY_ESCAPE);
        tap(GLFW_KEY_ESCAPE);
        EXPECT_TRUE(first->takePress(GLFW_KEY_F11));
        EXPECT_FALSE(first->takePress(GLFW_KEY_ESCAPE)) << "a key of the other latch";
        EXPECT_EQ(second->takePresses(GLFW_KEY_ESCAPE), 2);
        EXPECT_EQ(second->takePresses(GLFW_KEY_ESCAPE), 0);

        // Either may go first; the other goes on taking its keys and passing every event on.
        (firstGoesFirst ? first : second).reset();
        KeyLatch& left = first ? *first : *second;
        const int kept = first ? GLFW_KEY_F11 : GLFW_KEY_ESCAPE;
        tap(kept);
        settle();
        frames = 0;
        frame();
        frame();
        type("on");
        settle();
        EXPECT_TRUE(left.takePress(kept)) << "first goes first: " << firstGoesFirst;
        EXPECT_EQ(text, "on") << "first goes first: " << firstGoesFirst;
        first.reset();
        second.reset();
        const GLFWkeyfun after = glfwSetKeyCallback(window, nullptr);
        glfwSetKeyCallback(window, after);
        EXPECT_EQ(after, before) << "the window's own callback was not put back";
    }
}

TEST_F(KeyTapsTest, EscapeCountsAsAQuitRequestEachTimeButNotInATextField) {
    QuitRequests quit(window, [this] { return !ui.isTypingText(); });
    KeyLatch loopKeys(window, {GLFW_KEY_F11});
    frame();
    frame();
    ASSERT_TRUE(ui.isTypingText());
    const int before = quit.count();

    // ESC in the field only leaves it.
    tap(GLFW_KEY_ESCAPE);
    EXPECT_EQ(quit.count(), before);
    settle();
    ASSERT_FALSE(ui.isTypingText());
    // Two taps between two looks are two requests, and the frame loop's own latch still sees
    // its key.
    tap(GLFW_KEY_ESCAPE);
    tap(GLFW_KEY_F11);
    tap(GLFW_KEY_ESCAPE);
    EXPECT_EQ(quit.count(), before + 2);
    EXPECT_EQ(quit.count(), before + 2);
    EXPECT_TRUE(loopKeys.takePress(GLFW_KEY_F11));
}
