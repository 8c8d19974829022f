#pragma once

#include "gl/BaseGLObject.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <string>
#include <vector>

class BaseTexture;

// What every render target offers. An operation a target does not support answers false or 0.
class IFramebuffer : public BaseGLObject {
public:
    explicit IFramebuffer(std::string name) : BaseGLObject(std::move(name)) {}

    bool create(GLenum target) override;
    bool show() override;
    // A successful bind makes the target current and sets the viewport to it.
    virtual bool bind(GLenum target);
    virtual glm::ivec3 getSize();
    virtual bool attachLayer(GLenum attachment, BaseTexture* texture, GLint layer, GLint level);
    virtual bool attach(GLenum attachment, BaseTexture* texture, GLint level);
    virtual bool detach(GLenum attachment);
    virtual GLenum checkStatus(GLenum target);
    // Rectangles as (x0, y0, x1, y1); this target is the read framebuffer.
    virtual bool blit(GLuint drawFramebuffer, const glm::ivec4& src, const glm::ivec4& dst,
                      GLbitfield mask, GLenum filter);
    virtual bool blit(GLuint drawFramebuffer, GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1,
                      GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask,
                      GLenum filter);
    virtual bool setDrawBuffers(std::vector<GLenum> buffers);
    virtual bool setDrawBuffers(GLsizei n, const GLenum* buffers);
    // Every colour attachment at its own index, GL_NONE elsewhere.
    virtual bool setAllDrawBuffers();
    virtual bool isBound();

protected:
    // Render targets are owned and deleted through their concrete classes.
    ~IFramebuffer() = default;
};

// The render target bound last through this interface; renderers bind it again when done.
extern IFramebuffer* currentFramebuffer;
