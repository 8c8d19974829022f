#include "runtime/KeyLatch.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

KeyLatch::KeyLatch(GLFWwindow* window, const std::vector<int>& keys,
                   std::function<bool(int key)> accept)
    : window(window), accept(std::move(accept)) {
    for (int key : keys)
        pressed[key] = false;
    previous = glfwSetKeyCallback(window, &KeyLatch::onKey);
    next = first;
    first = this;
}

KeyLatch::~KeyLatch() {
    glfwSetKeyCallback(window, previous);
    KeyLatch** link = &first;
    while (*link != this)
        link = &(*link)->next;
    *link = next;
}

bool KeyLatch::takePress(int key) {
    auto found = pressed.find(key);
    if (found == pressed.end() || !found->second)
        return false;
    found->second = false;
    return true;
}

void KeyLatch::onKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
    KeyLatch* found = first;
    while (found && found->window != window)
        found = found->next;
    if (!found)
        return;
    KeyLatch& latch = *found;
    auto entry = latch.pressed.find(key);
    // A key held down repeats without new presses.
    if (action == GLFW_PRESS && entry != latch.pressed.end() &&
        (!latch.accept || latch.accept(key)))
        entry->second = true;
    if (latch.previous)
        latch.previous(window, key, scancode, action, mods);
}
