#pragma once

#include <functional>
#include <map>
#include <vector>

struct GLFWwindow;

// Presses of chosen keys, taken from the window's key events and kept until they are read: a
// tap released before the frame loop looks at the keys still counts, once. Installed in front
// of the window's key callback, to which every event goes on, and which the destructor puts
// back. One latch a window at a time.
class KeyLatch {
public:
    // `accept`, when given, decides at the moment of a press whether it counts.
    KeyLatch(GLFWwindow* window, const std::vector<int>& keys,
             std::function<bool(int key)> accept = {});
    ~KeyLatch();
    KeyLatch(const KeyLatch&) = delete;
    KeyLatch& operator=(const KeyLatch&) = delete;

    // Whether the key was pressed since the last call for it.
    bool takePress(int key);

private:
    using KeyCallback = void (*)(GLFWwindow*, int, int, int, int);
    static void onKey(GLFWwindow* window, int key, int scancode, int action, int mods);

    GLFWwindow* window;
    KeyCallback previous = nullptr;
    // Every latch, for the callback to find its window's.
    static inline KeyLatch* first = nullptr;
    KeyLatch* next = nullptr;
    std::function<bool(int key)> accept;
    std::map<int, bool> pressed;
};
