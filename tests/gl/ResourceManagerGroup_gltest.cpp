/*
 * Checks against a live GL context that a ResourceManagerGroup frees the GL objects it made, both
 * through each delete operation and when a subgroup or the group itself is destroyed.
 * makeEverything creates one object of each kind and records three things: its handle, the glIs*
 * query that tells whether GL still knows that handle, and a callback deleting it through the
 * group by name. expectAll then checks every record against one expected state.
 */
#include "gl/ResourceManagerGroup.h"

#include "gl/BufferObject.h"
#include "gl/Framebuffer.h"
#include "gl/PostfxStage.h"
#include "gl/Sampler.h"
#include "gl/Shader.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture1D.h"
#include "gl/Texture2D.h"
#include "gl/Texture3D.h"
#include "gl/TextureCube.h"
#include "gl/VertexArray.h"
#include "tests/support/GlContext.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using ResourceManagerGroupTest = GlTest;

namespace {

// One GL object made through a group: its handle, how GL tells it still exists, and how the
// group deletes it by name.
struct Made {
    std::string what;
    GLuint handle;
    GLboolean (*exists)(GLuint);
    std::function<void(ResourceManagerGroup&)> remove;
};

// These wrappers give each glIs* query the one plain signature that Made::exists holds.
GLboolean isTexture(GLuint h) {
    return glIsTexture(h);
}
GLboolean isBuffer(GLuint h) {
    return glIsBuffer(h);
}
GLboolean isVertexArray(GLuint h) {
    return glIsVertexArray(h);
}
GLboolean isProgram(GLuint h) {
    return glIsProgram(h);
}
GLboolean isSampler(GLuint h) {
    return glIsSampler(h);
}
GLboolean isFramebuffer(GLuint h) {
    return glIsFramebuffer(h);
}

// Makes one GL object of every kind the group deletes, each created for real.
std::vector<Made> makeEverything(ResourceManagerGroup& g) {
    std::vector<Made> made;
    // Generic over the texture classes, which all share deleteTexture; the callback keeps its own
    // copy of the name so it can run after this call returns.
    auto texture = [&](const char* name, auto* t, GLenum target) {
        t->create(target);
        made.push_back({name, t->getHandle(), isTexture,
                        [n = std::string(name)](auto& g) { g.deleteTexture(n); }});
    };
    texture("texture", g.newTexture("texture", GL_TEXTURE_2D), GL_TEXTURE_2D);
    texture("1D", g.newTexture1D("1D", GL_TEXTURE_1D), GL_TEXTURE_1D);
    texture("2D", g.newTexture2D("2D", GL_TEXTURE_2D), GL_TEXTURE_2D);
    texture("3D", g.newTexture3D("3D", GL_TEXTURE_3D), GL_TEXTURE_3D);
    texture("cube", g.newTextureCube("cube", GL_TEXTURE_CUBE_MAP), GL_TEXTURE_CUBE_MAP);

    auto buffer = [&](const char* what, BufferObject* b, auto remove) {
        b->create(0);
        made.push_back({what, b->getHandle(), isBuffer, remove});
    };
    // All three buffers can be named b because VBOs, EBOs and other buffers are created in
    // separate name spaces.
    buffer("VBO", g.newVBO("b"), [](auto& g) { g.deleteVBO("b"); });
    buffer("EBO", g.newEBO("b"), [](auto& g) { g.deleteEBO("b"); });
    buffer("buffer", g.newBuffer("b", GL_UNIFORM_BUFFER), [](auto& g) { g.deleteBuffer("b"); });

    VertexArray* vao = g.newVertexArray("vao");
    vao->create();
    made.push_back(
        {"VAO", vao->getHandle(), isVertexArray, [](auto& g) { g.deleteVertexArray("vao"); }});
    ShaderProgram* program = g.newShaderProgram("program");
    program->create();
    made.push_back({"program", program->getHandle(), isProgram,
                    [](auto& g) { g.deleteShaderProgram("program"); }});
    Sampler* sampler = g.newSampler("sampler");
    sampler->create(0);
    made.push_back(
        {"sampler", sampler->getHandle(), isSampler, [](auto& g) { g.deleteSampler("sampler"); }});
    Framebuffer* fb = g.newFramebuffer("fb");
    fb->create(GL_FRAMEBUFFER);
    made.push_back({"framebuffer", fb->getHandle(), isFramebuffer,
                    [](auto& g) { g.deleteFramebuffer("fb"); }});
    PostfxStage* stage = g.newPostfxStage("stage");
    stage->create();
    stage->getFramebuffer().create(GL_FRAMEBUFFER);
    // A stage owns two GL objects, so it gets two records that both delete the stage; removing
    // either frees both.
    made.push_back({"stage program", stage->getProgram().getHandle(), isProgram,
                    [](auto& g) { g.deletePostfxStage("stage"); }});
    made.push_back({"stage framebuffer", stage->getFramebuffer().getHandle(), isFramebuffer,
                    [](auto& g) { g.deletePostfxStage("stage"); }});
    // Glsl shader objects outlive their wrappers by design (they go with the context), so a
    // shader is made but not checked.
    g.newFragmentShader("shader")->create(0);
    return made;
}

void expectAll(const std::vector<Made>& made, bool alive) {
    for (const Made& m : made) {
        // ASSERT ends only this helper; a zero handle means creation failed, and glIs* on 0 is
        // always false, so checking it would prove nothing.
        ASSERT_NE(m.handle, 0u) << m.what;
        EXPECT_EQ(m.exists(m.handle) == GL_TRUE, alive) << m.what;
    }
}

} // namespace

TEST_F(ResourceManagerGroupTest, DeletingOperationsDeleteTheGLObjects) {
    ResourceManagerGroup group("grp");
    std::vector<Made> made = makeEverything(group);
    expectAll(made, true);
    for (const Made& m : made) {
        // The check skips objects an earlier record already freed: the stage's second record would
        // otherwise call deletePostfxStage for a name already gone.
        if (m.exists(m.handle))
            m.remove(group);
        EXPECT_FALSE(m.exists(m.handle)) << m.what;
    }
    // The shader is still deleted through the group so the error check below covers that call too.
    group.deleteShader("shader");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ResourceManagerGroupTest, DestroyingAGroupDeletesItsSubtree) {
    auto parent = std::make_unique<ResourceManagerGroup>("parent");
    // Every level gets a full set under the same names, which is possible because each group keeps
    // its own names.
    ResourceManagerGroup* child = parent->newGroup("child");
    ResourceManagerGroup* grandchild = child->newGroup("grandchild");
    std::vector<Made> inParent = makeEverything(*parent);
    std::vector<Made> inChild = makeEverything(*child);
    std::vector<Made> inGrandchild = makeEverything(*grandchild);

    // Deleting a subgroup takes its own subgroups with it and leaves its parent's objects.
    parent->deleteGroup("child");
    expectAll(inChild, false);
    expectAll(inGrandchild, false);
    expectAll(inParent, true);

    // Destroying the root object frees what is left without any delete call per object.
    parent.reset();
    expectAll(inParent, false);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
