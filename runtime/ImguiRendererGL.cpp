// The debug interface's OpenGL renderer backend. It keeps the entry points of Dear ImGui's
// OpenGL3 backend, so every one of them is defined here: the compiled backend in libimgui.a
// must never be linked in beside it. Texture ids are BaseTexture pointers drawn with their
// viewer's display settings.
#include "gl/BaseTexture.h"
#include "gl/Sampler.h"
#include "gl/Texture.h"
#include "gl/Texture2D.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <backends/imgui_impl_opengl3.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Per ImGui context, stored as the renderer user data.
struct BackendData {
    // Holds the context's version as one number, so each feature test is a single comparison: 4.5
    // gives 450 and 3.3 gives 330, set against the thresholds 310, 320, 330 and 450 used below.
    GLuint glVersion = 0; // major * 100 + minor * 10
    // The version line and a newline, placed ahead of both shader sources; snprintf truncates
    // anything longer than 31 characters.
    char glslVersion[32] = {};
    // Owned here, and its pointer is the font atlas's texture id, so resetting it frees the
    // texture that text draws with.
    std::unique_ptr<Texture2D> fontTexture;
    // Bound on unit 0 for textures whose display settings ask for point filtering, in place of the
    // texture's own filter.
    std::unique_ptr<Sampler> pointSampler;
    // Zero until the device objects exist; NewFrame creates them when it finds zero.
    GLuint program = 0;
    // Uniform locations, read once after linking and used on every draw.
    GLint locTexture = 0;
    GLint locProjMtx = 0;
    GLint locSrgb = 0;
    GLint locLayer = 0;
    // Attribute locations, fixed to 0, 1 and 2 by the layout qualifiers of the vertex shader and
    // read back after linking.
    GLuint locPosition = 0;
    GLuint locUV = 0;
    GLuint locColor = 0;
    // Refilled for each draw list with GL_STREAM_DRAW, so they hold one list at a time.
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    // Whether GL_CLIP_ORIGIN may be queried: a 4.5 context or GL_ARB_clip_control.
    bool hasClipOrigin = false;
};

// Null when no ImGui context is current; otherwise the renderer user data, which is null before
// Init and after Shutdown.
BackendData* backendData() {
    return ImGui::GetCurrentContext()
               ? static_cast<BackendData*>(ImGui::GetIO().BackendRendererUserData)
               : nullptr;
}

// Carries no #version line: the stored version line is passed as the first source string at
// compile time. Locations 0 to 2 match the attribute pointers set in setupRenderState.
const char* const vertexText = "layout (location = 0) in vec2 Position;\n"
                               "layout (location = 1) in vec2 UV;\n"
                               "layout (location = 2) in vec4 Color;\n"
                               "uniform mat4 ProjMtx;\n"
                               "out vec2 Frag_UV;\n"
                               "out vec4 Frag_Color;\n"
                               "void main()\n"
                               "{\n"
                               "    Frag_UV = UV;\n"
                               "    Frag_Color = Color;\n"
                               "    gl_Position = ProjMtx * vec4(Position.xy,0,1);\n"
                               "}\n";

// Without the sRGB flag the texel gets the 1 / 2.2 power, so linear data shows as on screen.
const char* const fragmentText =
    "\n"
    "        in vec2 Frag_UV;\n"
    "        in vec4 Frag_Color;\n"
    "        uniform sampler2D Texture;\n"
    "        uniform int       g_srgb;\n"
    "        uniform int       g_layer;\n"
    "        layout (location = 0) out vec4 Out_Color;\n"
    "            \n"
    "        // todo: add tonemapper?\n"
    "\n"
    "        void main()\n"
    "        {\n"
    "            if (g_srgb != 0) {\n"
    "                Out_Color = Frag_Color * texture(Texture, Frag_UV.st);\n"
    "            } else {\n"
    "                Out_Color = Frag_Color * vec4(pow(clamp(texture(Texture, Frag_UV.st).rgb, "
    "vec3(0.0), vec3(1.0)), vec3(1.0 / 2.2)), texture(Texture, Frag_UV.st).a);\n"
    "            }\n"
    "        };\n"
    "\n"
    "        ";

// Prints a shader's or program's info log when it holds more than its terminator.
template <typename GetInfoLog>
void printInfoLog(GLuint object, GLint logLength, GetInfoLog getInfoLog) {
    // The length counts the terminator, so 0 or 1 means an empty log.
    if (logLength <= 1)
        return;
    // Zero-filled and one longer than asked, so the text is terminated even if the driver writes
    // less.
    std::unique_ptr<char[]> log(new char[logLength + 1]());
    getInfoLog(object, logLength, nullptr, log.get());
    std::fprintf(stderr, "%s\n", log.get());
}

// Prints the failure header only when compilation failed, but the info log whenever it has text,
// so warnings are shown too; returns whether the shader compiled.
bool checkShader(GLuint shader, const char* what, const char* glslVersion) {
    GLint status = 0;
    GLint logLength = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (status == GL_FALSE)
        std::fprintf(stderr,
                     "ERROR: ImGui_ImplOpenGL3_CreateDeviceObjects: failed to compile %s! With "
                     "GLSL: %s\n",
                     what, glslVersion);
    printInfoLog(shader, logLength, glGetShaderInfoLog);
    return status == GL_TRUE;
}

// Same as checkShader for the link step of a program.
bool checkProgram(GLuint program, const char* what, const char* glslVersion) {
    GLint status = 0;
    GLint logLength = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (status == GL_FALSE)
        std::fprintf(stderr,
                     "ERROR: ImGui_ImplOpenGL3_CreateDeviceObjects: failed to link %s! With GLSL "
                     "%s\n",
                     what, glslVersion);
    printInfoLog(program, logLength, glGetProgramInfoLog);
    return status == GL_TRUE;
}

// Puts in place all the state a draw needs; run once per RenderDrawData and again for each
// ImDrawCallback_ResetRenderState command.
void setupRenderState(ImDrawData* drawData, int fbWidth, int fbHeight, GLuint vertexArray) {
    BackendData* bd = backendData();
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colour blends by source alpha; destination alpha takes ONE for the source, so it builds up
    // coverage.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    // Primitive restart exists from GL 3.1 onward (310).
    if (bd->glVersion >= 310)
        glDisable(GL_PRIMITIVE_RESTART);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The whole framebuffer: the interface is not letterboxed.
    glViewport(0, 0, fbWidth, fbHeight);

    // With an upper-left clip origin the projection is flipped so the picture stays upright.
    bool clipOriginLowerLeft = true;
    if (bd->hasClipOrigin) {
        GLint origin = 0;
        glGetIntegerv(GL_CLIP_ORIGIN, &origin);
        if (origin == GL_UPPER_LEFT)
            clipOriginLowerLeft = false;
    }
    // Maps the display rectangle to clip space. With DisplayPos (0, 0) and size 1280 by 720: x
    // scale 2 / 1280, y scale 2 / (0 - 720), offsets -1 and 1, so (0, 0) lands at (-1, 1), the top
    // left, and (1280, 720) at (1, -1).
    float l = drawData->DisplayPos.x;
    float r = drawData->DisplayPos.x + drawData->DisplaySize.x;
    float t = drawData->DisplayPos.y;
    float b = drawData->DisplayPos.y + drawData->DisplaySize.y;
    if (!clipOriginLowerLeft)
        std::swap(t, b);
    const float ortho[4][4] = {
        {2.0f / (r - l), 0.0f, 0.0f, 0.0f},
        {0.0f, 2.0f / (t - b), 0.0f, 0.0f},
        {0.0f, 0.0f, -1.0f, 0.0f},
        {(r + l) / (l - r), (t + b) / (b - t), 0.0f, 1.0f},
    };
    glUseProgram(bd->program);
    glUniform1i(bd->locTexture, 0);
    glUniformMatrix4fv(bd->locProjMtx, 1, GL_FALSE, &ortho[0][0]);
    // Clears any sampler object from unit 0, so a texture's own filtering applies unless
    // applyTexture binds the point sampler.
    glBindSampler(0, 0);

    // The vertex array must be bound before the element buffer, whose binding is part of the
    // vertex array's state.
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, bd->vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bd->indexBuffer);
    glEnableVertexAttribArray(bd->locPosition);
    glEnableVertexAttribArray(bd->locUV);
    glEnableVertexAttribArray(bd->locColor);
    // Offsets into the bound vertex buffer; the colour is four normalised bytes, so 255 reads as
    // 1.0.
    glVertexAttribPointer(bd->locPosition, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, pos)));
    glVertexAttribPointer(bd->locUV, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, uv)));
    glVertexAttribPointer(bd->locColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, col)));
}

// Binds a command's texture on unit 0 with its viewer's display settings.
void applyTexture(BackendData* bd, ImTextureID id) {
    // Every non-null texture id reaching here must be a BaseTexture pointer: this cast is
    // unchecked, only the step to Texture below is checked.
    auto* base = static_cast<BaseTexture*>(id);
    // Only a Texture can be bound; a Renderbuffer handed over as an image has no bind and is
    // drawn untextured instead of calling into the wrong object.
    auto* texture = dynamic_cast<Texture*>(base);
    if (!texture) {
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    // The shader samples the 2D target only: clear it so a texture of another target shows no
    // content rather than the 2D texture of an earlier command.
    if (texture->getTarget() != GL_TEXTURE_2D)
        glBindTexture(GL_TEXTURE_2D, 0);
    texture->bind(0);
    const TextureDisplaySettings& settings = texture->getDisplaySettings();
    // Set per command, so each image shows with its own sRGB and layer settings.
    glProgramUniform1i(bd->program, bd->locSrgb, settings.srgb ? 1 : 0);
    glProgramUniform1i(bd->program, bd->locLayer, settings.layer);
    // A sampler bound on the unit overrides the texture's filter parameters; unbinding it brings
    // them back.
    if (settings.point)
        bd->pointSampler->bind(0);
    else
        glBindSampler(0, 0);
}

// The GL state RenderDrawData changes, read before drawing and put back after, so the caller's
// rendering sees its own state.
struct SavedState {
    GLint activeTexture, program, texture, sampler, arrayBuffer, vertexArray;
    GLint polygonMode[2], viewport[4], scissorBox[4];
    GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEqRgb, blendEqAlpha;
    GLboolean blend, cullFace, depthTest, stencilTest, scissorTest, primitiveRestart;
};

// Switches to unit 0 after reading the active unit, so the texture and sampler bindings read are
// unit 0's, the unit the draws use.
SavedState saveState(GLuint glVersion) {
    SavedState s{};
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
    // Sampler objects exist from GL 3.3 onward (330).
    if (glVersion >= 330)
        glGetIntegerv(GL_SAMPLER_BINDING, &s.sampler);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertexArray);
    // Has room for two values.
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blendEqRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blendEqAlpha);
    s.blend = glIsEnabled(GL_BLEND);
    s.cullFace = glIsEnabled(GL_CULL_FACE);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.stencilTest = glIsEnabled(GL_STENCIL_TEST);
    s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    s.primitiveRestart = glVersion >= 310 ? glIsEnabled(GL_PRIMITIVE_RESTART) : GL_FALSE;
    return s;
}

void setEnabled(GLenum cap, GLboolean on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

void restoreState(const SavedState& s, GLuint glVersion) {
    glUseProgram(s.program);
    // Texture and sampler go back while unit 0 is still active; only then is the caller's active
    // unit restored, otherwise they would land on the wrong unit.
    glBindTexture(GL_TEXTURE_2D, s.texture);
    if (glVersion >= 330)
        glBindSampler(0, s.sampler);
    glActiveTexture(s.activeTexture);
    glBindVertexArray(s.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, s.arrayBuffer);
    glBlendEquationSeparate(s.blendEqRgb, s.blendEqAlpha);
    glBlendFuncSeparate(s.blendSrcRgb, s.blendDstRgb, s.blendSrcAlpha, s.blendDstAlpha);
    setEnabled(GL_BLEND, s.blend);
    setEnabled(GL_CULL_FACE, s.cullFace);
    setEnabled(GL_DEPTH_TEST, s.depthTest);
    setEnabled(GL_STENCIL_TEST, s.stencilTest);
    setEnabled(GL_SCISSOR_TEST, s.scissorTest);
    if (glVersion >= 310)
        setEnabled(GL_PRIMITIVE_RESTART, s.primitiveRestart);
    // The front mode is applied to both faces.
    glPolygonMode(GL_FRONT_AND_BACK, s.polygonMode[0]);
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    glScissor(s.scissorBox[0], s.scissorBox[1], s.scissorBox[2], s.scissorBox[3]);
}

#ifdef IMGUI_HAS_VIEWPORT
// Draws a secondary viewport's window.
void renderWindow(ImGuiViewport* viewport, void*) {
    // Each secondary viewport's window is cleared to opaque black unless its flags ask for no
    // clear.
    if (!(viewport->Flags & ImGuiViewportFlags_NoRendererClear)) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ImGui_ImplOpenGL3_RenderDrawData(viewport->DrawData);
}
#endif

} // namespace

// Records the GL version, the backend flags and the GLSL line; no GL object is made here, they
// wait for the first NewFrame. Always reports success.
bool ImGui_ImplOpenGL3_Init(const char* glslVersion) {
    ImGuiIO& io = ImGui::GetIO();
    IM_ASSERT(io.BackendRendererUserData == nullptr && "renderer backend already initialised");
    auto* bd = IM_NEW(BackendData)();
    io.BackendRendererUserData = bd;
    io.BackendRendererName = "imgui_impl_opengl3";

    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Contexts that do not answer the integer queries leave both at 0, so the version string is
    // parsed instead: "2.1 ..." gives 2 and 1, thus 210.
    if (major == 0 && minor == 0) {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (version)
            std::sscanf(version, "%d.%d", &major, &minor);
    }
    bd->glVersion = GLuint(major * 100 + minor * 10);

    // Lets ImGui use VtxOffset, so one list may go past the 16-bit index range; drawing that needs
    // glDrawElementsBaseVertex, from 3.2.
    if (bd->glVersion >= 320)
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
#ifdef IMGUI_HAS_VIEWPORT
    io.BackendFlags |= ImGuiBackendFlags_RendererHasViewports;
#endif

    // "#version 410 core" becomes "#version 410 core\n"; a null version becomes "#version 130\n".
    std::snprintf(bd->glslVersion, sizeof(bd->glslVersion), "%s\n",
                  glslVersion ? glslVersion : "#version 130");

    bd->hasClipOrigin = bd->glVersion >= 450;
    if (!bd->hasClipOrigin) {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        // Stops at the first matching extension.
        for (GLint i = 0; i < count && !bd->hasClipOrigin; ++i) {
            const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
            bd->hasClipOrigin = ext && std::strcmp(ext, "GL_ARB_clip_control") == 0;
        }
    }

#ifdef IMGUI_HAS_VIEWPORT
    // The window draw hook is installed only when viewports are enabled.
    if (io.ConfigFlags & ImGuiConfigFlags_ViewportsEnable)
        ImGui::GetPlatformIO().Renderer_RenderWindow = renderWindow;
#endif
    return true;
}

// Platform windows go first, then the GL objects, then the user data; afterwards backendData() is
// null and Init may run again.
void ImGui_ImplOpenGL3_Shutdown() {
    BackendData* bd = backendData();
    IM_ASSERT(bd != nullptr && "renderer backend not initialised");
    ImGuiIO& io = ImGui::GetIO();
#ifdef IMGUI_HAS_VIEWPORT
    ImGui::DestroyPlatformWindows();
#endif
    ImGui_ImplOpenGL3_DestroyDeviceObjects();
    io.BackendRendererName = nullptr;
    io.BackendRendererUserData = nullptr;
    IM_DELETE(bd);
}

// Creates the device objects on the first frame, and again after DestroyDeviceObjects has reset
// the program to zero.
void ImGui_ImplOpenGL3_NewFrame() {
    BackendData* bd = backendData();
    IM_ASSERT(bd != nullptr && "renderer backend not initialised");
    if (!bd->program)
        ImGui_ImplOpenGL3_CreateDeviceObjects();
}

// For 1280 by 720 at scale 1 the target is 1280 by 720; a minimised window gives zero, and nothing
// is drawn and no state is touched.
void ImGui_ImplOpenGL3_RenderDrawData(ImDrawData* drawData) {
    int fbWidth = int(drawData->DisplaySize.x * drawData->FramebufferScale.x);
    int fbHeight = int(drawData->DisplaySize.y * drawData->FramebufferScale.y);
    if (fbWidth <= 0 || fbHeight <= 0)
        return;
    BackendData* bd = backendData();
    SavedState saved = saveState(bd->glVersion);

    // A vertex array per frame: vertex arrays are not shared between contexts, and secondary
    // viewports draw from their own.
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    setupRenderState(drawData, fbWidth, fbHeight, vertexArray);

    // Turn ImGui's display coordinates into framebuffer pixels.
    ImVec2 clipOffset = drawData->DisplayPos;
    ImVec2 clipScale = drawData->FramebufferScale;
    for (int n = 0; n < drawData->CmdListsCount; ++n) {
        const ImDrawList* list = drawData->CmdLists[n];
        // Each list replaces the whole buffer contents; the element buffer is the one bound in the
        // vertex array set up above.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list->VtxBuffer.Size) * sizeof(ImDrawVert),
                     list->VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list->IdxBuffer.Size) * sizeof(ImDrawIdx),
                     list->IdxBuffer.Data, GL_STREAM_DRAW);
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd* cmd = &list->CmdBuffer[c];
            // Callback commands draw nothing; the ResetRenderState marker reapplies the render
            // state instead of being called.
            if (cmd->UserCallback) {
                if (cmd->UserCallback == ImDrawCallback_ResetRenderState)
                    setupRenderState(drawData, fbWidth, fbHeight, vertexArray);
                else
                    cmd->UserCallback(list, cmd);
                continue;
            }
            // With ClipRect (100, 50, 300, 150), offset 0, scale 1 and a 720-pixel framebuffer,
            // min is (100, 50) and max (300, 150), giving a scissor at x 100, y 720 - 150 = 570,
            // 200 wide and 100 high.
            ImVec2 clipMin((cmd->ClipRect.x - clipOffset.x) * clipScale.x,
                           (cmd->ClipRect.y - clipOffset.y) * clipScale.y);
            ImVec2 clipMax((cmd->ClipRect.z - clipOffset.x) * clipScale.x,
                           (cmd->ClipRect.w - clipOffset.y) * clipScale.y);
            // Rectangles fully outside the framebuffer, or empty, draw nothing.
            if (clipMin.x >= float(fbWidth) || clipMin.y >= float(fbHeight) || clipMax.x < 0.0f ||
                clipMax.y < 0.0f || clipMax.x <= clipMin.x || clipMax.y <= clipMin.y)
                continue;
            // Scissor boxes count from the bottom of the framebuffer.
            glScissor(int(clipMin.x), int(float(fbHeight) - clipMax.y), int(clipMax.x - clipMin.x),
                      int(clipMax.y - clipMin.y));

            // A null id draws with texture name 0 bound on the 2D target.
            if (cmd->GetTexID() == nullptr)
                glBindTexture(GL_TEXTURE_2D, 0);
            else
                applyTexture(bd, cmd->GetTexID());

            // IdxOffset counts indices; the pointer is a byte offset into the element buffer: 300
            // two-byte indices give 600.
            const void* indexOffset =
                reinterpret_cast<const void*>(std::uintptr_t(cmd->IdxOffset * sizeof(ImDrawIdx)));
            // The index type follows ImDrawIdx's size at compile time.
            GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
            // The base vertex is added to every index; below 3.2 ImGui was not told it may use
            // VtxOffset, so plain glDrawElements is enough.
            if (bd->glVersion >= 320)
                glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(cmd->ElemCount), indexType,
                                         indexOffset, GLint(cmd->VtxOffset));
            else
                glDrawElements(GL_TRIANGLES, GLsizei(cmd->ElemCount), indexType, indexOffset);
        }
    }

    // The per-frame vertex array is deleted before restoring, so the restored binding is the
    // caller's.
    glDeleteVertexArrays(1, &vertexArray);
    restoreState(saved, bd->glVersion);
}

// Uploads the RGBA atlas into a one-level texture with linear filtering, leaving the 2D binding as
// it found it.
bool ImGui_ImplOpenGL3_CreateFontsTexture() {
    ImGuiIO& io = ImGui::GetIO();
    BackendData* bd = backendData();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    // A row length of 0 reads the pixel rows as tightly packed, width pixels each.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    GLint saved = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
    bd->fontTexture = std::make_unique<Texture2D>("imgui::FontTexture");
    bd->fontTexture->create(0);
    bd->fontTexture->storage(1, GL_RGBA8, width, height);
    bd->fontTexture->setParameter(GL_TEXTURE_MIN_FILTER, GLint(GL_LINEAR));
    bd->fontTexture->setParameter(GL_TEXTURE_MAG_FILTER, GLint(GL_LINEAR));
    bd->fontTexture->subImage(0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The id points at the BaseTexture part, which applyTexture's cast expects.
    io.Fonts->SetTexID(static_cast<BaseTexture*>(bd->fontTexture.get()));
    glBindTexture(GL_TEXTURE_2D, GLuint(saved));
    return true;
}

// Does nothing when no font texture exists; otherwise clears the atlas id so it points at no freed
// texture.
void ImGui_ImplOpenGL3_DestroyFontsTexture() {
    BackendData* bd = backendData();
    if (bd->fontTexture) {
        bd->fontTexture.reset();
        ImGui::GetIO().Fonts->SetTexID(nullptr);
    }
}

// Makes the point sampler, the shaders and program, the uniform and attribute locations, the
// buffers and the font texture, in that order, then puts back the three bindings it changed.
bool ImGui_ImplOpenGL3_CreateDeviceObjects() {
    BackendData* bd = backendData();
    GLint savedTexture = 0;
    GLint savedArrayBuffer = 0;
    GLint savedVertexArray = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &savedTexture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &savedArrayBuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedVertexArray);

    bd->pointSampler = std::make_unique<Sampler>("imgui::PointSampler");
    bd->pointSampler->create(0);
    bd->pointSampler->setParameter(GL_TEXTURE_MIN_FILTER, GLint(GL_NEAREST));
    bd->pointSampler->setParameter(GL_TEXTURE_MAG_FILTER, GLint(GL_NEAREST));

    // The version line comes first, since #version must open the source.
    const GLchar* vertexSources[2] = {bd->glslVersion, vertexText};
    GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(vertexShader, 2, vertexSources, nullptr);
    glCompileShader(vertexShader);
    checkShader(vertexShader, "vertex shader", bd->glslVersion);

    const GLchar* fragmentSources[2] = {bd->glslVersion, fragmentText};
    GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(fragmentShader, 2, fragmentSources, nullptr);
    glCompileShader(fragmentShader);
    checkShader(fragmentShader, "fragment shader", bd->glslVersion);

    bd->program = glCreateProgram();
    glAttachShader(bd->program, vertexShader);
    glAttachShader(bd->program, fragmentShader);
    glLinkProgram(bd->program);
    checkProgram(bd->program, "shader program", bd->glslVersion);
    // Once linked, the program keeps working after its shaders are detached and deleted.
    glDetachShader(bd->program, vertexShader);
    glDetachShader(bd->program, fragmentShader);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);

    bd->locSrgb = glGetUniformLocation(bd->program, "g_srgb");
    bd->locLayer = glGetUniformLocation(bd->program, "g_layer");
    bd->locTexture = glGetUniformLocation(bd->program, "Texture");
    bd->locProjMtx = glGetUniformLocation(bd->program, "ProjMtx");
    bd->locPosition = GLuint(glGetAttribLocation(bd->program, "Position"));
    bd->locUV = GLuint(glGetAttribLocation(bd->program, "UV"));
    bd->locColor = GLuint(glGetAttribLocation(bd->program, "Color"));

    glGenBuffers(1, &bd->vertexBuffer);
    glGenBuffers(1, &bd->indexBuffer);

    ImGui_ImplOpenGL3_CreateFontsTexture();

    glBindTexture(GL_TEXTURE_2D, GLuint(savedTexture));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(savedArrayBuffer));
    glBindVertexArray(GLuint(savedVertexArray));
    return true;
}

// Each GL name is freed only when non-zero and then zeroed, so a second call finds nothing left;
// the zeroed program makes the next NewFrame rebuild everything.
void ImGui_ImplOpenGL3_DestroyDeviceObjects() {
    BackendData* bd = backendData();
    if (bd->vertexBuffer) {
        glDeleteBuffers(1, &bd->vertexBuffer);
        bd->vertexBuffer = 0;
    }
    if (bd->indexBuffer) {
        glDeleteBuffers(1, &bd->indexBuffer);
        bd->indexBuffer = 0;
    }
    if (bd->program) {
        glDeleteProgram(bd->program);
        bd->program = 0;
    }
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    bd->pointSampler.reset();
}
