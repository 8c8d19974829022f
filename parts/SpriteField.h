#pragma once

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

class BufferObject;
struct CameraFrame;
class Framebuffer;
class ImageToClouds;
class PostfxStage;
class ResourceManagerGroup;
class Shader;
class ShaderProgram;
class Texture2D;
class VertexArray;

// The scene shared by the starfield and amigafield parts: a backdrop stage, fog points that a
// compute shader animates every frame, and a sprite cloud built from an image, drawn first into
// depth only and then additively. The pointers to GL objects do not own: the part's group owns
// them; the cloud node is owned here and lives as long as the part.
class SpriteField {
public:
    SpriteField();
    SpriteField(const SpriteField&) = delete;
    SpriteField& operator=(const SpriteField&) = delete;
    ~SpriteField();

    // Builds everything in `group` from the part's section and the script's
    // "nodes"."imageToClouds"; `cloudName` names the cloud node and its image entry. Throws
    // ShaderException, the JSON library's errors and the group's.
    void init(ResourceManagerGroup& group, const nlohmann::json& section, const char* cloudName);

    // "starfield#spriteSize", "starfield#stripes", "starfield#layer.1", "starfield#layer.0".
    void readTracks(double time);
    // The first block of the "lame" window; call between the window's begin and end.
    void lameBlock();
    // ("starfield#origin.x", ".y", ".z") read z first, and "starfield#origin.mix"; the values
    // as the tracks give them.
    glm::dvec3 readOrigin(double time, float& mix) const;

    // Binds "fbSrc" and clears it to opaque black and depth 1.
    void beginScene();
    // The opening of a frame: beginScene, readTracks, then the first block in its own "lame"
    // window, which is ended whether or not it opened.
    void beginFrame(double time);
    // The frame's eye and view from `camera`; the projection from `fov` and the window's aspect.
    void setCamera(const CameraFrame& camera);
    // The fog compute pass over "pointVbo" with this frame's matrices.
    bool computeFog(double time);
    // Backdrop, then sprites and fog into depth only, then additively without depth test.
    bool drawScene(double time);

    std::string defaultFragmentSource;
    BufferObject* cloudVbo = nullptr;
    VertexArray* cloudVao = nullptr;
    Texture2D* texSprite = nullptr;
    std::unique_ptr<ImageToClouds> clouds;
    Framebuffer* fbSrc = nullptr;
    Framebuffer* fbDst = nullptr;
    Framebuffer* fbTonemapped = nullptr;
    BufferObject* pointVbo = nullptr;
    VertexArray* pointVao = nullptr;
    PostfxStage* bdRender = nullptr;
    Shader* cloudGeom = nullptr;
    Shader* cloudVert = nullptr;
    Shader* cloudFrag = nullptr;
    Shader* cloudDepthOnlyFrag = nullptr;
    Shader* fogComp = nullptr;
    ShaderProgram* fogCompProg = nullptr;
    Shader* fogGeom = nullptr;
    Shader* fogVert = nullptr;
    Shader* fogFrag = nullptr;
    Shader* fogDepthOnlyFrag = nullptr;
    ShaderProgram* fogProg = nullptr;
    ShaderProgram* cloudProg = nullptr;
    ShaderProgram* fogDepthOnlyProg = nullptr;
    ShaderProgram* cloudDepthOnlyProg = nullptr;
    unsigned numFogPoints = 131072;
    unsigned cloudInstances = 64;
    unsigned cloudPoints = 32;
    glm::vec2 layerWeights{0.0f, 1.0f};
    glm::vec3 cameraOrigin{0.0f};
    glm::mat4 view{1.0f};
    glm::mat4 proj{1.0f};
    float fov = 45.0f;
    float spriteSize = 0.6f;
    float lookatRadius = 10.0f;
    float stripesStrength = 1.0f;
    float targetLead = 2.6f;
    glm::vec2 cameraRollVelocity{1.0f, 0.4f};

private:
    void drawCloud(double time, unsigned count);
    void drawFog();
};
