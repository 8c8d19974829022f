#pragma once

#include <epoxy/gl.h>

// The result of every GL wrapper operation: no error flag raised by the call just made.
inline bool glSucceeded() {
    return glGetError() == GL_NO_ERROR;
}
