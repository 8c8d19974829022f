/*
 * Wraps a GL framebuffer object driven by direct-state-access calls and keeps two maps beside it:
 * localTextures, the textures and renderbuffers it made and owns by name, and attachments, the
 * object recorded at each attachment point. attach and attachLayer write both the GL attachment
 * and the record, and take the framebuffer size from a texture; setAllDrawBuffers builds its
 * draw-buffer list from the recorded colour points. bind makes the object the global
 * currentFramebuffer and sizes the viewport to it, and the destructor clears that global before
 * deleting owned objects and the GL name. Errors about local objects are thrown as
 * std::runtime_error carrying the framebuffer's name.
 */
#include "gl/Framebuffer.h"

#include "gl/Renderbuffer.h"
#include "gl/Texture1D.h"
#include "gl/Texture2D.h"
#include "gl/glCheck.h"

#include <imgui.h>

#include <memory>
#include <stdexcept>

namespace {

// "Framebuffer::op(): fb: kind "object"tail", the text every local-texture error carries.
std::runtime_error localError(const char* operation, const std::string& framebuffer,
                              const char* kind, const char* object, const std::string& tail) {
    return std::runtime_error(std::string("Framebuffer::") + operation + "(): " + framebuffer +
                              kind + "\"" + object + "\"" + tail);
}

} // namespace

bool Framebuffer::create(GLenum) {
    glCreateFramebuffers(1, &handle);
    return glSucceeded();
}

bool Framebuffer::show() {
    if (!ImGui::TreeNode(getName())) {
        return true;
    }
    ImGui::Text("handle: %d", handle);
    if (ImGui::TreeNode("local textures")) {
        // Null entries, which only a caller writing through getLocalTextures could add, are
        // skipped.
        for (auto& [localName, texture] : localTextures) {
            if (texture != nullptr) {
                texture->show();
            }
        }
        ImGui::TreePop();
    }
    if (ImGui::TreeNode("attach mapping")) {
        for (auto& [attachment, texture] : attachments) {
            // The attachment point is printed as a decimal number, not a name.
            ImGui::Text("%d : %s", static_cast<int>(attachment),
                        texture != nullptr ? texture->getName() : "(none)");
        }
        ImGui::TreePop();
    }
    ImGui::TreePop();
    return true;
}

bool Framebuffer::bind(GLenum target) {
    glBindFramebuffer(target, handle);
    if (!glSucceeded()) {
        return false;
    }
    currentFramebuffer = this;
    // The viewport starts at the origin and spans the stored size, which is the size of the
    // texture attached last.
    glViewport(0, 0, size.x, size.y);
    return true;
}

glm::ivec3 Framebuffer::getSize() {
    return size;
}

bool Framebuffer::attachLayer(GLenum attachment, BaseTexture* texture, GLint layer, GLint level) {
    // The record is written before the GL call, so it stays even when the call fails.
    attachments[attachment] = texture;
    glNamedFramebufferTextureLayer(handle, attachment, texture->getHandle(), level, layer);
    size = texture->getSize();
    return glSucceeded();
}

bool Framebuffer::attach(GLenum attachment, BaseTexture* texture, GLint level) {
    attachments[attachment] = texture;
    // A renderbuffer is told apart by its target; attaching one leaves size alone, so size still
    // comes from the last texture.
    if (texture->getTarget() == GL_RENDERBUFFER) {
        glNamedFramebufferRenderbuffer(handle, attachment, GL_RENDERBUFFER, texture->getHandle());
    } else {
        glNamedFramebufferTexture(handle, attachment, texture->getHandle(), level);
        size = texture->getSize();
    }
    return glSucceeded();
}

bool Framebuffer::detach(GLenum attachment) {
    // Erasing a point with no record does nothing, so detaching an empty point only makes the GL
    // call.
    attachments.erase(attachment);
    // Texture name 0 detaches a renderbuffer as well.
    glNamedFramebufferTexture(handle, attachment, 0, 0);
    return glSucceeded();
}

GLenum Framebuffer::checkStatus(GLenum target) {
    return glCheckNamedFramebufferStatus(handle, target);
}

bool Framebuffer::blit(GLuint drawFramebuffer, const glm::ivec4& src, const glm::ivec4& dst,
                       GLbitfield mask, GLenum filter) {
    // Each ivec4 carries x0, y0, x1, y1 in that order.
    return blit(drawFramebuffer, src.x, src.y, src.z, src.w, dst.x, dst.y, dst.z, dst.w, mask,
                filter);
}

bool Framebuffer::blit(GLuint drawFramebuffer, GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1,
                       GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask,
                       GLenum filter) {
    // This framebuffer is the read side; drawFramebuffer is a raw GL name, where 0 is the window's
    // framebuffer.
    glBlitNamedFramebuffer(handle, drawFramebuffer, srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1,
                           dstY1, mask, filter);
    return glSucceeded();
}

bool Framebuffer::setDrawBuffers(std::vector<GLenum> buffers) {
    return setDrawBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
}

bool Framebuffer::setDrawBuffers(GLsizei n, const GLenum* buffers) {
    glNamedFramebufferDrawBuffers(handle, n, buffers);
    return glSucceeded();
}

bool Framebuffer::setAllDrawBuffers() {
    GLint max = 0;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &max);
    // There is one slot per draw buffer the context allows, each GL_NONE until filled; for
    // example, with 8 slots and colour 0 and 2 recorded, the list is C0, NONE, C2, then five NONE.
    std::vector<GLenum> buffers(static_cast<size_t>(max > 0 ? max : 0), GL_NONE);
    for (const auto& [attachment, texture] : attachments) {
        // Depth, stencil and depth-stencil points fail the colour mask.
        const GLenum index = attachment - GL_COLOR_ATTACHMENT0;
        // index is unsigned, so a point below GL_COLOR_ATTACHMENT0 wraps to a huge value and fails
        // the bound check; GL_COLOR_ATTACHMENT3 gives index 3.
        if ((attachment & GL_COLOR_ATTACHMENT0) == GL_COLOR_ATTACHMENT0 && index < buffers.size()) {
            buffers[index] = attachment;
        }
    }
    return setDrawBuffers(buffers);
}

bool Framebuffer::isBound() {
    return currentFramebuffer == this;
}

Framebuffer::~Framebuffer() {
    // Renderers read the size of the current target and bind it again: it must not outlive us.
    if (currentFramebuffer == this) {
        currentFramebuffer = nullptr;
    }
    // Only local objects are deleted; the attachments map holds borrowed pointers and needs no
    // cleanup of its own.
    for (auto& [textureName, texture] : localTextures) {
        delete texture;
    }
    // Without a GL object there is nothing to delete (and possibly no context).
    if (handle != 0) {
        glDeleteFramebuffers(1, &handle);
    }
}

Texture* Framebuffer::newLocalTexture(const char* textureName, GLenum type) {
    if (localTextures.count(textureName)) {
        throw localError("newLocalTexture", name, ": texture ", textureName, " already exist!");
    }
    // The texture is held in a unique_ptr until the map has taken the pointer, so a throwing
    // emplace frees it.
    std::unique_ptr<Texture> texture;
    switch (type) {
    case GL_TEXTURE_1D:
        texture = std::make_unique<Texture1D>(textureName);
        break;
    case GL_TEXTURE_2D:
    case GL_PROXY_TEXTURE_2D:
    case GL_TEXTURE_RECTANGLE:
    case GL_PROXY_TEXTURE_RECTANGLE:
    case GL_PROXY_TEXTURE_CUBE_MAP:
    case GL_TEXTURE_1D_ARRAY:
    case GL_PROXY_TEXTURE_1D_ARRAY:
    case GL_TEXTURE_2D_MULTISAMPLE:
        // Always a GL_TEXTURE_2D object, whichever of these was asked for.
        texture = std::make_unique<Texture2D>(textureName);
        break;
    default:
        throw localError("newLocalTexture", name, ": attempt to create texture ", textureName,
                         " with unknown type: " + std::to_string(type));
    }
    localTextures.emplace(textureName, texture.get());
    return texture.release();
}

Renderbuffer* Framebuffer::newLocalRenderbuffer(const char* renderbufferName) {
    if (localTextures.count(renderbufferName)) {
        throw localError("newLocalRenderbuffer", name, ": renderbuffer ", renderbufferName,
                         " already exist!");
    }
    auto renderbuffer = std::make_unique<Renderbuffer>(renderbufferName);
    localTextures.emplace(renderbufferName, renderbuffer.get());
    return renderbuffer.release();
}

BaseTexture* Framebuffer::getLocalTexture(const char* textureName) {
    auto found = localTextures.find(textureName);
    if (found == localTextures.end()) {
        throw localError("getLocalTexture", name, ": texture ", textureName, " doesn't exist!");
    }
    // A null entry passes this check and comes back as null; getLocalRenderbuffer does the same.
    if (found->second && found->second->getTarget() == GL_RENDERBUFFER) {
        throw localError("getLocalTexture", name, ": texture ", textureName, " is a renderbuffer!");
    }
    return found->second;
}

BaseTexture* Framebuffer::getLocalRenderbuffer(const char* renderbufferName) {
    auto found = localTextures.find(renderbufferName);
    if (found == localTextures.end()) {
        throw localError("getLocalRenderbuffer", name, ": renderbuffer ", renderbufferName,
                         " doesn't exist!");
    }
    if (found->second && found->second->getTarget() != GL_RENDERBUFFER) {
        throw localError("getLocalRenderbuffer", name, ": renderbuffer ", renderbufferName,
                         " is a texture!");
    }
    return found->second;
}

void Framebuffer::deleteLocalTexture(const char* textureName) {
    auto found = localTextures.find(textureName);
    if (found == localTextures.end()) {
        throw localError("deleteLocalTexture", name, ": texture ", textureName, " doesn't exist!");
    }
    if (!found->second) {
        throw localError("deleteLocalTexture", name, ": texture ", textureName, " is nullptr!");
    }
    // A record left pointing at the deleted object would be read by setAllDrawBuffers and the
    // views: detach it first, so GL and the records agree.
    for (auto it = attachments.begin(); it != attachments.end();) {
        // Every point holding this object is cleared, not just the first: a texture on colour 0
        // and colour 1 loses both records.
        if (it->second == found->second) {
            // With no GL name there is no GL attachment to clear, only the record.
            if (handle != 0) {
                glNamedFramebufferTexture(handle, it->first, 0, 0);
            }
            it = attachments.erase(it);
        } else {
            ++it;
        }
    }
    // The object is deleted while found still points into the map; the entry is erased right
    // after.
    delete found->second;
    localTextures.erase(found);
}

std::map<std::string, BaseTexture*>& Framebuffer::getLocalTextures() {
    return localTextures;
}

std::map<GLenum, BaseTexture*>& Framebuffer::getAttachments() {
    return attachments;
}
