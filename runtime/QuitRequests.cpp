#include "runtime/QuitRequests.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <atomic>

namespace {

// Added to by signal handlers and the main thread alike: lock-free, so safe in a handler.
std::atomic<int> requests{0};
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

// ESC is taken from the key events, not sampled: a tap released before anyone looks still
// counts.
QuitRequests::QuitRequests(GLFWwindow* window, std::function<bool()> escapeCounts)
    : window(window), escape(window, {GLFW_KEY_ESCAPE}, [counts = std::move(escapeCounts)](int) {
          return !counts || counts();
      }) {}

QuitRequests::~QuitRequests() = default;

int QuitRequests::add() {
    return requests.fetch_add(1) + 1;
}

int QuitRequests::counted() {
    return requests;
}

int QuitRequests::count() {
    requests.fetch_add(escape.takePresses(GLFW_KEY_ESCAPE));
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
