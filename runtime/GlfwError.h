#pragma once

#include <string>
#include <vector>

// Prints each GLFW error on standard error as it happens, unless a GlfwErrorHold holds it.
// Installed before glfwInit, so that also the reason of a failed initialisation is told.
void installGlfwErrorOutput();

// Holds GLFW's error lines back while it lives, around a GLFW call whose failure line tells
// GLFW's reason: that line takes the reason with glfwFailureReason(), so it is told once; the
// lines it did not take are printed as the hold ends.
class GlfwErrorHold {
public:
    GlfwErrorHold();
    ~GlfwErrorHold();
    GlfwErrorHold(const GlfwErrorHold&) = delete;
    GlfwErrorHold& operator=(const GlfwErrorHold&) = delete;

private:
    std::vector<std::string> lines;
    std::vector<std::string>* outer;
};

// GLFW's own description of its last error, taken from it and from the hold's lines, for the
// line that reports a failed GLFW call: ": X11: Failed to open display :1", or "" when GLFW gave
// none.
std::string glfwFailureReason();
