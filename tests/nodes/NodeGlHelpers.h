#pragma once
// Small GL fixtures shared by the node tests: script scope, test textures and targets, and a
// snapshot of the state the nodes must restore.

#include "gl/Framebuffer.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Texture2D.h"
#include "runtime/DemoScript.h"
#include "runtime/DemoWindow.h"

#include <epoxy/gl.h>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace nodetest {

inline std::string shader(const char* file) {
    return std::string(DEMO_SOURCE_DIR) + "/demo/shaders/" + file;
}

// Replaces the script (and the window's shape) for one test.
class ScriptScope {
public:
    explicit ScriptScope(nlohmann::json script)
        : saved(demoScript), savedWindow{demoWindow.aspect, demoWindow.viewportSize} {
        demoScript = std::move(script);
    }
    ScriptScope(const ScriptScope&) = delete;
    ScriptScope& operator=(const ScriptScope&) = delete;
    ~ScriptScope() {
        demoScript = saved;
        demoWindow.aspect = savedWindow.aspect;
        demoWindow.viewportSize = savedWindow.viewport;
    }

private:
    nlohmann::json saved;
    struct {
        double aspect;
        glm::ivec2 viewport;
    } savedWindow;
};

// A float RGBA texture of one level filled by f(x, y).
template <typename F>
Texture2D* floatTexture(ResourceManagerGroup& group, const char* name, glm::ivec2 size, F f) {
    std::vector<glm::vec4> pixels(size.x * size.y);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            pixels[y * size.x + x] = f(x, y);
    Texture2D* texture = group.newTexture2D(name, GL_TEXTURE_2D);
    texture->create(GL_TEXTURE_2D);
    texture->storage(1, GL_RGBA16F, size);
    texture->setParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    texture->setParameter(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    texture->setParameter(GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    texture->subImage(0, {0, 0}, size, GL_RGBA, GL_FLOAT, pixels.data());
    return texture;
}

// A framebuffer with an RGBA8 local texture "color", as the nodes' outputs have.
inline Framebuffer* colorTarget(ResourceManagerGroup& group, const char* name, glm::ivec2 size) {
    Framebuffer* fb = group.newFramebuffer(name);
    fb->create(GL_FRAMEBUFFER);
    Texture* color = fb->newLocalTexture("color", GL_TEXTURE_2D);
    color->create(GL_TEXTURE_2D);
    static_cast<Texture2D*>(color)->storage(1, GL_RGBA8, size);
    fb->attach(GL_COLOR_ATTACHMENT0, color, 0);
    fb->setAllDrawBuffers();
    return fb;
}

// Red channel of a pixel of the framebuffer, 0..255.
inline int red(Framebuffer* fb, int x, int y) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb->getHandle());
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return p[0];
}

// What a node has to put back.
struct GlState {
    bool blend, depth, stencil;
    glm::ivec4 viewport;
    GLint drawFramebuffer;
    static GlState read() {
        GlState s{};
        s.blend = glIsEnabled(GL_BLEND);
        s.depth = glIsEnabled(GL_DEPTH_TEST);
        s.stencil = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_VIEWPORT, &s.viewport[0]);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
        return s;
    }
};

// Enables all three tests with an odd viewport, so a node that forgets one shows it.
inline void setOddState() {
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_STENCIL_TEST);
    glViewport(1, 2, 3, 4);
}

inline void clearOddState() {
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
}

} // namespace nodetest
