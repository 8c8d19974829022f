#include "runtime/KeyLatch.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <utility>

KeyLatch* KeyLatch::oldestOf(GLFWwindow* window) {
    KeyLatch* oldest = nullptr;
    for (KeyLatch* latch = first; latch; latch = latch->next)
        if (latch->window == window)
            oldest = latch;
    return oldest;
}

KeyLatch::KeyLatch(GLFWwindow* window, const std::vector<int>& keys,
                   std::function<bool(int key)> accept)
    : window(window), accept(std::move(accept)) {
    for (int key : keys)
        presses[key] = 0;
    // The window's first latch installs the callback; later ones join it.
    if (!oldestOf(window))
        previous = glfwSetKeyCallback(window, &KeyLatch::onKey);
    next = first;
    first = this;
}

KeyLatch::~KeyLatch() {
    KeyLatch** link = &first;
    while (*link != this)
        link = &(*link)->next;
    *link = next;
    if (KeyLatch* oldest = oldestOf(window)) {
        // Latches of the window remain: the callback stays, and the one it passes events on to
        // goes with the oldest of them.
        if (previous)
            oldest->previous = previous;
    } else {
        glfwSetKeyCallback(window, previous);
    }
}

bool KeyLatch::takePress(int key) {
    return takePresses(key) > 0;
}

int KeyLatch::takePresses(int key) {
    auto found = presses.find(key);
    if (found == presses.end())
        return 0;
    return std::exchange(found->second, 0);
}

void KeyLatch::onKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
    KeyLatch* oldest = nullptr;
    for (KeyLatch* latch = first; latch; latch = latch->next) {
        if (latch->window != window)
            continue;
        oldest = latch;
        auto entry = latch->presses.find(key);
        // A key held down repeats without new presses.
        if (action == GLFW_PRESS && entry != latch->presses.end() &&
            (!latch->accept || latch->accept(key)))
            ++entry->second;
    }
    if (oldest && oldest->previous)
        oldest->previous(window, key, scancode, action, mods);
}
