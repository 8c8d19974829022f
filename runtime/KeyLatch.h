#pragma once

#include <functional>
#include <map>
#include <vector>

struct GLFWwindow;

// Presses of chosen keys, taken from the window's key events and kept until they are read: a
// tap released before the frame loop looks at the keys still counts. Installed in front of the
// window's key callback, to which every event goes on, and which the last latch of the window
// to go puts back. Several latches may watch one window, each its own keys.
class KeyLatch {
public:
    // `accept`, when given, decides at the moment of a press whether it counts.
    KeyLatch(GLFWwindow* window, const std::vector<int>& keys,
             std::function<bool(int key)> accept = {});
    ~KeyLatch();
    KeyLatch(const KeyLatch&) = delete;
    KeyLatch& operator=(const KeyLatch&) = delete;

    // Whether the key was pressed since the last read of it; several presses count once.
    bool takePress(int key);
    // How many times the key was pressed since the last read of it.
    int takePresses(int key);

private:
    using KeyCallback = void (*)(GLFWwindow*, int, int, int, int);
    static void onKey(GLFWwindow* window, int key, int scancode, int action, int mods);
    // The window's latch that was made first, or none.
    static KeyLatch* oldestOf(GLFWwindow* window);

    GLFWwindow* window;
    // The callback that was installed before the window's first latch; held by that latch only.
    KeyCallback previous = nullptr;
    // Every latch, newest first, for the one callback to find those of its window.
    static inline KeyLatch* first = nullptr;
    KeyLatch* next = nullptr;
    std::function<bool(int key)> accept;
    std::map<int, int> presses;
};
