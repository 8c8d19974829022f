#include "gl/BaseTexture.h"

BaseTexture::BaseTexture(GLenum target, std::string name)
    : BaseGLObject(std::move(name)), target(target) {}

bool BaseTexture::show() {
    return true;
}

std::string BaseTexture::getSizeString() {
    return {};
}
