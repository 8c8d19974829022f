#include "runtime/QuitRequests.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <atomic>

namespace {

// Added to by signal handlers and the main thread alike: lock-free, so safe in a handler.
std::atomic<int> requests{0};
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

QuitRequests::QuitRequests(GLFWwindow* window, std::function<bool()> escapeCounts)
    : window(window), escapeCounts(std::move(escapeCounts)) {
    previous = glfwSetKeyCallback(window, &QuitRequests::onKey);
    watching = this;
}

QuitRequests::~QuitRequests() {
    glfwSetKeyCallback(window, previous);
    watching = nullptr;
}

void QuitRequests::add() {
    requests.fetch_add(1);
}

int QuitRequests::counted() {
    return requests;
}

int QuitRequests::count() {
    // The flag stays set once raised: taken once, it is cleared again.
    if (glfwWindowShouldClose(window)) {
        glfwSetWindowShouldClose(window, GLFW_FALSE);
        add();
    }
    return requests;
}

int QuitRequests::poll() {
    glfwPollEvents();
    return count();
}

// Taken from the key event, not sampled: a tap released before anyone looks still counts, once.
void QuitRequests::onKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
    QuitRequests* self = watching;
    if (self && self->window == window && key == GLFW_KEY_ESCAPE && action == GLFW_PRESS &&
        (!self->escapeCounts || self->escapeCounts()))
        add();
    if (self && self->window == window && self->previous)
        self->previous(window, key, scancode, action, mods);
}
