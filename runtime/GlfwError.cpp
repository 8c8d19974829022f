#include "runtime/GlfwError.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>

namespace {

void printGlfwError(int, const char* description) {
    std::fprintf(stderr, "GLFW error: %s\n", description);
}

} // namespace

void installGlfwErrorOutput() {
    glfwSetErrorCallback(printGlfwError);
}

std::string glfwFailureReason() {
    const char* description = nullptr;
    if (glfwGetError(&description) == GLFW_NO_ERROR || !description || !*description)
        return "";
    return std::string(": ") + description;
}
