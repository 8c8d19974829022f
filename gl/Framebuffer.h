#pragma once

#include "gl/IFramebuffer.h"

#include <map>
#include <string>

class BaseTexture;
class Texture;
class Renderbuffer;

// A GL framebuffer object. Owns its named local textures and renderbuffers and records what is
// attached where; its size is the size of the texture attached last.
class Framebuffer : public IFramebuffer {
public:
    explicit Framebuffer(std::string name) : IFramebuffer(std::move(name)) {}
    explicit Framebuffer(const char* name) : Framebuffer(std::string(name)) {}
    Framebuffer(const Framebuffer&) = delete;

    bool create(GLenum target) override;
    bool show() override;
    bool bind(GLenum target) override;
    glm::ivec3 getSize() override;
    bool attachLayer(GLenum attachment, BaseTexture* texture, GLint layer, GLint level) override;
    bool attach(GLenum attachment, BaseTexture* texture, GLint level) override;
    bool detach(GLenum attachment) override;
    GLenum checkStatus(GLenum target) override;
    bool blit(GLuint drawFramebuffer, const glm::ivec4& src, const glm::ivec4& dst, GLbitfield mask,
              GLenum filter) override;
    bool blit(GLuint drawFramebuffer, GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1,
              GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask,
              GLenum filter) override;
    bool setDrawBuffers(std::vector<GLenum> buffers) override;
    bool setDrawBuffers(GLsizei n, const GLenum* buffers) override;
    bool setAllDrawBuffers() override;
    bool isBound() override;

    // Deletes the local textures and renderbuffers, then the GL framebuffer; no longer current
    // afterwards.
    virtual ~Framebuffer();
    // A new local texture without GL object (a Texture2D for the 2D types); the caller creates,
    // allocates and attaches it.
    virtual Texture* newLocalTexture(const char* name, GLenum type);
    virtual Renderbuffer* newLocalRenderbuffer(const char* name);
    virtual BaseTexture* getLocalTexture(const char* name);
    virtual BaseTexture* getLocalRenderbuffer(const char* name);
    // Deletes the local object and the attachment records that point to it.
    virtual void deleteLocalTexture(const char* name);
    virtual std::map<std::string, BaseTexture*>& getLocalTextures();
    virtual std::map<GLenum, BaseTexture*>& getAttachments();

private:
    // Textures and renderbuffers share one name space.
    std::map<std::string, BaseTexture*> localTextures;
    std::map<GLenum, BaseTexture*> attachments;
    glm::ivec3 size{0, 0, 0};
};
