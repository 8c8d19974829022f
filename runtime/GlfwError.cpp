#include "runtime/GlfwError.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// The lines of the innermost hold; none while no hold lives. GLFW calls its error callback on
// the thread of the failed call, which for every call that may fail is the main thread.
std::vector<std::string>* heldLines = nullptr;

void onGlfwError(int, const char* description) {
    if (heldLines)
        heldLines->push_back(description);
    else
        std::fprintf(stderr, "GLFW error: %s\n", description);
}

} // namespace

void installGlfwErrorOutput() {
    glfwSetErrorCallback(onGlfwError);
}

GlfwErrorHold::GlfwErrorHold() : outer(heldLines) {
    // An earlier error, told already, is no reason for a failure inside the hold.
    glfwGetError(nullptr);
    heldLines = &lines;
}

GlfwErrorHold::~GlfwErrorHold() {
    // To the enclosing hold, if there is one.
    heldLines = outer;
    for (const std::string& line : lines)
        onGlfwError(0, line.c_str());
}

std::string glfwFailureReason() {
    const char* description = nullptr;
    if (glfwGetError(&description) == GLFW_NO_ERROR || !description || !*description)
        return "";
    if (heldLines) {
        const auto taken = std::find(heldLines->rbegin(), heldLines->rend(), description);
        if (taken != heldLines->rend())
            heldLines->erase(std::next(taken).base());
    }
    return std::string(": ") + description;
}
