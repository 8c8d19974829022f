#pragma once

#include <epoxy/gl.h>

#include <map>
#include <string>

class BaseNode;
class BufferObject;
class Framebuffer;
class PostfxStage;
class Sampler;
class Shader;
class ShaderProgram;
class Texture;
class Texture1D;
class Texture2D;
class Texture3D;
class TextureCube;
class VertexArray;

// A named node of the resource tree: creates GL wrappers by name and owns them, owns its
// subgroups, and links render nodes it does not own. Creating only constructs the wrapper; the
// caller makes the GL object with the wrapper's own create. There is no look-up by name.
class ResourceManagerGroup {
public:
    explicit ResourceManagerGroup(const char* name);
    explicit ResourceManagerGroup(std::string name);
    ResourceManagerGroup(const ResourceManagerGroup&) = delete;
    ResourceManagerGroup& operator=(const ResourceManagerGroup&) = delete;
    // Deletes every owned object, map by map, and the subgroups with their contents last.
    ~ResourceManagerGroup();

    ResourceManagerGroup* newGroup(std::string name);
    BufferObject* newBuffer(std::string name, GLenum target);
    BufferObject* newVBO(std::string name);
    // Built with GL_ARRAY_BUFFER like a VBO; only the map differs.
    BufferObject* newEBO(std::string name);
    VertexArray* newVertexArray(std::string name);
    Shader* newShader(std::string name, GLenum type);
    Shader* newVertexShader(std::string name);
    Shader* newFragmentShader(std::string name);
    Shader* newGeometryShader(std::string name);
    Shader* newComputeShader(std::string name);
    ShaderProgram* newShaderProgram(std::string name);
    Texture* newTexture(std::string name, GLenum target);
    // Always GL_TEXTURE_1D; the target is ignored.
    Texture1D* newTexture1D(std::string name, GLenum target);
    Texture2D* newTexture2D(std::string name, GLenum target);
    Texture3D* newTexture3D(std::string name, GLenum target);
    TextureCube* newTextureCube(std::string name, GLenum target);
    Framebuffer* newFramebuffer(std::string name);
    Sampler* newSampler(std::string name);
    PostfxStage* newPostfxStage(std::string name);

    // Links a node under a name; the group never deletes it.
    BaseNode* attachNode(std::string name, BaseNode* node);
    // Unlinks a node without deleting it.
    void detachNode(std::string name);

    void deleteGroup(std::string name);
    void deleteBuffer(std::string name);
    void deleteVBO(std::string name);
    void deleteEBO(std::string name);
    void deleteVertexArray(std::string name);
    void deleteShader(std::string name);
    void deleteShaderProgram(std::string name);
    void deleteTexture(std::string name);
    void deleteFramebuffer(std::string name);
    void deleteSampler(std::string name);
    void deletePostfxStage(std::string name);

    // Deletes every object and subgroup the group owns, as its destruction does; the group
    // stays usable and empty. Lets the runtime release GL objects while the context exists.
    void deleteEverything();

    // Debug view of the group: a window (or an inline block) with one tab per kind. True when
    // nothing was drawn because the window is closed.
    bool view(bool asWindow);
    void setViewOpen(bool open) { viewOpen = open; }
    bool isViewOpen() const { return viewOpen; }

    const std::string& getName() const { return name; }

private:
    std::map<std::string, BufferObject*> vbos;
    std::map<std::string, VertexArray*> vaos;
    std::map<std::string, BufferObject*> ebos;
    std::map<std::string, BufferObject*> otherBuffers;
    std::map<std::string, Shader*> shaders;
    std::map<std::string, ShaderProgram*> programs;
    std::map<std::string, Texture*> textures;
    std::map<std::string, Sampler*> samplers;
    std::map<std::string, Framebuffer*> framebuffers;
    std::map<std::string, ResourceManagerGroup*> subgroups;
    std::map<std::string, PostfxStage*> postfxStages;
    std::map<std::string, BaseNode*> nodes;
    std::string name;
    bool viewOpen = false;
};

// The root of the resource tree, named "root"; lives for the whole process.
extern ResourceManagerGroup rootGroup;
