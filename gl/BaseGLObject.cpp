/*
 * Implements the base wrapper's handover assignment and default virtuals: create reports failure,
 * show reports success, and the getters return the stored handle and name.
 */
#include "gl/BaseGLObject.h"

BaseGLObject& BaseGLObject::operator=(BaseGLObject& source) {
    if (&source != this) {
        handle = source.handle;
        name = source.name;
        source.handedOver = true;
    }
    return *this;
}

bool BaseGLObject::create(GLenum) {
    return false;
}

GLuint BaseGLObject::getHandle() {
    return handle;
}

const char* BaseGLObject::getName() {
    return name.c_str();
}

bool BaseGLObject::show() {
    return true;
}
