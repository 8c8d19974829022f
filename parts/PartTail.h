#pragma once

#include <epoxy/gl.h>
#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include <initializer_list>
#include <string>

class Framebuffer;
class IFramebuffer;
class PostfxStage;
class ResourceManagerGroup;
class Texture;

// What every part builds in init and runs at the end of render: framebuffers with local
// textures, full-screen stages, the shared debug window "lame" and the post-processing tail
// over the chain's depth of field, "REDA_shader", bloom and "toneMapper".

// One local texture of a part framebuffer.
struct LocalTextureSpec {
    const char* name;
    GLenum internalFormat;
    GLenum attachment;
};

// Trilinear filtering (GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR) with `wrap` on S and T.
void setTrilinearSampling(Texture& texture, GLint wrap = GL_CLAMP_TO_EDGE);

// A framebuffer of the group with 2D local textures (trilinear, clamped) at `size` with
// `levels` mip levels (0: the full chain), attached at level 0 in the listed order, all colour
// attachments drawn.
Framebuffer* buildPartFramebuffer(ResourceManagerGroup& group, const char* name,
                                  std::initializer_list<LocalTextureSpec> textures, glm::ivec2 size,
                                  GLsizei levels = 0);
// The same with a "color" texture of `colorFormat` at GL_COLOR_ATTACHMENT0 and a "depthStencil"
// texture (GL_DEPTH24_STENCIL8) at GL_DEPTH_STENCIL_ATTACHMENT.
Framebuffer* buildColorDepthFramebuffer(ResourceManagerGroup& group, const char* name,
                                        GLenum colorFormat, glm::ivec2 size, GLsizei levels = 0);
// A full-screen stage of the group, its fragment shader from the file the section names under
// `shaderKey`, else `fallbackSource` (the chain's default copy shader when null). Throws
// ShaderException.
PostfxStage* buildPartStage(ResourceManagerGroup& group, const char* name,
                            const nlohmann::json& section, const char* shaderKey,
                            const std::string* fallbackSource = nullptr);

// The local texture of that name as a texture (null when missing).
Texture* localTexture(Framebuffer* framebuffer, const char* name);

// Begins the shared window; true when its controls are to be built. Always end it.
bool beginLameWindow();
void endLameWindow();
// The shared controls: "text" (multi-line), "exposure" (0 to 30, logarithmic) and the four
// "ZX/BK glitch" sliders on the chain's values, which hold for this frame only.
void lameTextControl(std::string& text);
void lameExposureControl(float& exposure);
void lameGlitchControls();

// The five steps of the tail; `time` is the demo time.
void tailDepthOfField(Texture* color, Texture* depth, Framebuffer* output, glm::vec2 planes,
                      double time);
void tailMipmaps(Framebuffer* framebuffer);
// `sized` gives "g_resolution": the parts' framebuffers all have one size.
void tailGlitch(Framebuffer* input, Framebuffer* output, Framebuffer* sized, double time);
void tailBloom(Framebuffer* input, Framebuffer* output, double time);
// Into `target`, the framebuffer bound when the part's render began.
void tailToneMap(Framebuffer* input, IFramebuffer* target, double time);

// The tail of every part with a depth buffer of its own: depth of field (src to dst, with
// src's depth texture of that name), glitch (dst to src), bloom (src to dst), tone mapping (dst
// to target), with mipmaps before each pass that samples levels.
void runDepthOfFieldFirstTail(Framebuffer* src, Framebuffer* dst, IFramebuffer* target,
                              glm::vec2 planes, double time,
                              const char* depthName = "depthStencil");
