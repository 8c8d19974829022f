#pragma once

#include "gl/BaseGLObject.h"
#include "gl/TextureDisplaySettings.h"

#include <glm/vec3.hpp>

#include <string>

// Common base of textures and renderbuffers: GL target, size, internal format and viewer
// state. A debug-interface texture id is a BaseTexture pointer.
class BaseTexture : public BaseGLObject {
public:
    BaseTexture(GLenum target, std::string name);
    // Virtual so that owners may delete any texture or renderbuffer through this base.
    virtual ~BaseTexture() = default;

    bool show() override;
    virtual std::string getSizeString();

    GLenum getTarget() const { return target; }
    glm::ivec3 getSize() const { return size; }
    GLenum getInternalFormat() const { return internalFormat; }
    TextureDisplaySettings& getDisplaySettings() { return displaySettings; }

protected:
    // Deletes the GL object unless there is none or it was handed over to another wrapper.
    bool ownsGLObject() const { return handle != 0 && !handedOver; }

    GLenum target;
    glm::ivec3 size{0, 0, 0};
    // 0 while the object has no storage.
    GLenum internalFormat = 0;
    TextureDisplaySettings displaySettings;
};
