#pragma once

#include <string>

// Prints each GLFW error on standard error as it happens. Installed before glfwInit, so that
// also the reason of a failed initialisation is told.
void installGlfwErrorOutput();

// GLFW's own description of its last error, taken from it, for the line that reports a failed
// GLFW call: ": X11: Failed to open display :1", or "" when GLFW gave none.
std::string glfwFailureReason();
