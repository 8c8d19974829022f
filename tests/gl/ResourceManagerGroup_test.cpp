/*
 * Checks ResourceManagerGroup's bookkeeping without a GL context. It covers the runtime_error
 * texts for names already taken or missing, which kinds share a name space, linking nodes by
 * pointer, and what object each creating operation builds. The kinds table pairs every creating
 * operation with the deleting operation of the same map so one loop drives them all. message
 * rebuilds the expected text from operation, kind text and object name for a group called grp.
 */
#include "gl/ResourceManagerGroup.h"

#include "gl/BufferObject.h"
#include "gl/Sampler.h"
#include "gl/Shader.h"
#include "gl/Texture1D.h"
#include "gl/Texture2D.h"
#include "gl/TextureCube.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

// Constructing and destroying wrappers does no GL work, so none of this needs a context: a
// destructor that reached GL here would abort the test.

namespace {

// Returns the runtime_error's text, or "(no error)" when call returns, so a missing throw shows as
// a string mismatch; other exception types pass through and fail the test.
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

using Call = std::function<void(ResourceManagerGroup&, const std::string&)>;

// createdAs and deletedAs are the kind texts, with their leading colon and spaces, that sit
// between the group name and the quoted object name.
struct Kind {
    const char* creator;
    const char* createdAs;
    Call create;
    const char* deleter;
    const char* deletedAs;
    Call remove;
};

// Every creating operation with the deleting one of its map; note the kind texts that differ
// between the two ("samplers"/"sampler", "VAO"/"vertex array").
const Kind kinds[] = {
    {"newGroup", ": subgroup ", [](auto& g, auto& n) { g.newGroup(n); }, "deleteGroup",
     ": subgroup ", [](auto& g, auto& n) { g.deleteGroup(n); }},
    {"newBuffer", ": buffer ", [](auto& g, auto& n) { g.newBuffer(n, GL_UNIFORM_BUFFER); },
     "deleteBuffer", ": buffer ", [](auto& g, auto& n) { g.deleteBuffer(n); }},
    {"newVBO", ": VBO ", [](auto& g, auto& n) { g.newVBO(n); }, "deleteVBO", ": VBO ",
     [](auto& g, auto& n) { g.deleteVBO(n); }},
    {"newEBO", ": EBO ", [](auto& g, auto& n) { g.newEBO(n); }, "deleteEBO", ": EBO ",
     [](auto& g, auto& n) { g.deleteEBO(n); }},
    {"newVertexArray", ": VAO ", [](auto& g, auto& n) { g.newVertexArray(n); }, "deleteVertexArray",
     ": vertex array ", [](auto& g, auto& n) { g.deleteVertexArray(n); }},
    {"newShader", ": shader ", [](auto& g, auto& n) { g.newShader(n, GL_FRAGMENT_SHADER); },
     "deleteShader", ": shader ", [](auto& g, auto& n) { g.deleteShader(n); }},
    {"newShaderProgram", ": shader program ", [](auto& g, auto& n) { g.newShaderProgram(n); },
     "deleteShaderProgram", ": shader program ",
     [](auto& g, auto& n) { g.deleteShaderProgram(n); }},
    {"newTexture", ": texture ", [](auto& g, auto& n) { g.newTexture(n, GL_TEXTURE_2D); },
     "deleteTexture", ": texture ", [](auto& g, auto& n) { g.deleteTexture(n); }},
    {"newTexture1D", ": texture ", [](auto& g, auto& n) { g.newTexture1D(n, GL_TEXTURE_1D); },
     "deleteTexture", ": texture ", [](auto& g, auto& n) { g.deleteTexture(n); }},
    {"newTexture2D", ": texture ", [](auto& g, auto& n) { g.newTexture2D(n, GL_TEXTURE_2D); },
     "deleteTexture", ": texture ", [](auto& g, auto& n) { g.deleteTexture(n); }},
    {"newTexture3D", ": texture ", [](auto& g, auto& n) { g.newTexture3D(n, GL_TEXTURE_3D); },
     "deleteTexture", ": texture ", [](auto& g, auto& n) { g.deleteTexture(n); }},
    {"newTextureCube", ": texture ",
     [](auto& g, auto& n) { g.newTextureCube(n, GL_TEXTURE_CUBE_MAP); }, "deleteTexture",
     ": texture ", [](auto& g, auto& n) { g.deleteTexture(n); }},
    {"newFramebuffer", ": framebuffer ", [](auto& g, auto& n) { g.newFramebuffer(n); },
     "deleteFramebuffer", ": framebuffer ", [](auto& g, auto& n) { g.deleteFramebuffer(n); }},
    {"newSampler", ": samplers ", [](auto& g, auto& n) { g.newSampler(n); }, "deleteSampler",
     ": sampler ", [](auto& g, auto& n) { g.deleteSampler(n); }},
    {"newPostfxStage", ": postfx stage ", [](auto& g, auto& n) { g.newPostfxStage(n); },
     "deletePostfxStage", ": postfx stage ", [](auto& g, auto& n) { g.deletePostfxStage(n); }},
};

// For example message("newVBO", ": VBO ", "x", " already exist!") gives
// ResourceManagerGroup::newVBO(): grp: VBO "x" already exist!; the group name is always grp.
std::string message(const char* operation, const char* kind, const char* object, const char* tail) {
    return std::string("ResourceManagerGroup::") + operation + "(): grp" + kind + "\"" + object +
           "\"" + tail;
}

} // namespace

TEST(ResourceManagerGroup, EachKindReportsTakenAndMissingNames) {
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.creator);
        // A fresh group per kind is needed: each round ends with x created, and the five texture
        // kinds share one name space, so a shared group would make the next texture kind's first
        // delete succeed.
        ResourceManagerGroup group("grp");
        // The first delete shows a new group has no x, the second create hits the name just taken,
        // and the delete after removal shows the entry is really gone.
        EXPECT_EQ(errorOf([&] { k.remove(group, "x"); }),
                  message(k.deleter, k.deletedAs, "x", " doesn't exist!"));
        k.create(group, "x");
        EXPECT_EQ(errorOf([&] { k.create(group, "x"); }),
                  message(k.creator, k.createdAs, "x", " already exist!"));
        k.remove(group, "x");
        EXPECT_EQ(errorOf([&] { k.remove(group, "x"); }),
                  message(k.deleter, k.deletedAs, "x", " doesn't exist!"));
        // The name is free again once deleted.
        k.create(group, "x");
    }
}

TEST(ResourceManagerGroup, NodesAreLinkedNotOwned) {
    ResourceManagerGroup group("grp");
    // The group never dereferences a node, so any address stands for one here.
    int storage = 0;
    auto* node = reinterpret_cast<BaseNode*>(&storage);

    // attachNode hands back the pointer it stored.
    EXPECT_EQ(group.attachNode("n", node), node);
    EXPECT_EQ(errorOf([&] { group.attachNode("n", node); }),
              message("attachNode", ": nodes stage ", "n", " already exist!"));
    group.detachNode("n");
    EXPECT_EQ(errorOf([&] { group.detachNode("n"); }),
              message("detachNode", ": nodes stage ", "n", " doesn't exist!"));
    EXPECT_EQ(group.attachNode("n", node), node);

    // A null entry is refused on detaching and stays.
    group.attachNode("empty", nullptr);
    // Two rounds show the refusal leaves the entry in place: had the first call removed it, the
    // second would report doesn't exist instead.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(errorOf([&] { group.detachNode("empty"); }),
                  message("detachNode", ": nodes stage ", "empty", " is nullptr!"));
}

TEST(ResourceManagerGroup, NameSpacesArePerKindButSharedByTextureClasses) {
    ResourceManagerGroup group("grp");
    // Each succeeds with the same name, since VBOs, shaders, textures and subgroups are looked up
    // separately.
    EXPECT_NE(group.newVBO("a"), nullptr);
    EXPECT_NE(group.newVertexShader("a"), nullptr);
    EXPECT_NE(group.newTexture2D("a", GL_TEXTURE_2D), nullptr);
    EXPECT_NE(group.newGroup("a"), nullptr);

    // The cube map and 1D texture collide with the 2D one, and each error names the operation that
    // was called, not the one that took the name.
    EXPECT_EQ(errorOf([&] { group.newTextureCube("a", GL_TEXTURE_CUBE_MAP); }),
              message("newTextureCube", ": texture ", "a", " already exist!"));
    EXPECT_EQ(errorOf([&] { group.newTexture1D("a", GL_TEXTURE_1D); }),
              message("newTexture1D", ": texture ", "a", " already exist!"));
    // The typed shader operations go through newShader and carry its prefix.
    for (auto typed :
         {&ResourceManagerGroup::newVertexShader, &ResourceManagerGroup::newFragmentShader,
          &ResourceManagerGroup::newGeometryShader, &ResourceManagerGroup::newComputeShader})
        EXPECT_EQ(errorOf([&] { (group.*typed)("a"); }),
                  message("newShader", ": shader ", "a", " already exist!"));
    // Shader names don't depend on the shader type: a fragment shader collides with the vertex
    // shader a.
    EXPECT_EQ(errorOf([&] { group.newShader("a", GL_FRAGMENT_SHADER); }),
              message("newShader", ": shader ", "a", " already exist!"));

    // Errors name the group they come from, here a subgroup.
    ResourceManagerGroup* sub = group.newGroup("sub");
    sub->newSampler("s");
    // Written out in full because message always puts grp as the group name.
    EXPECT_EQ(errorOf([&] { sub->newSampler("s"); }),
              "ResourceManagerGroup::newSampler(): sub: samplers \"s\" already exist!");
}

TEST(ResourceManagerGroup, BuildsTheObjectsItsOperationsName) {
    ResourceManagerGroup group("grp");
    // newTexture1D stores GL_TEXTURE_1D whatever target it is given, while newTexture2D and
    // newTexture keep the target passed in.
    EXPECT_EQ(group.newTexture1D("t1", GL_TEXTURE_2D)->getTarget(), GLenum(GL_TEXTURE_1D));
    EXPECT_EQ(group.newTexture2D("t2", GL_TEXTURE_2D_ARRAY)->getTarget(),
              GLenum(GL_TEXTURE_2D_ARRAY));
    EXPECT_EQ(group.newTexture("t", GL_TEXTURE_RECTANGLE)->getTarget(),
              GLenum(GL_TEXTURE_RECTANGLE));
    EXPECT_EQ(group.newVBO("v")->getTarget(), GLenum(GL_ARRAY_BUFFER));
    EXPECT_EQ(group.newEBO("e")->getTarget(), GLenum(GL_ARRAY_BUFFER));
    EXPECT_EQ(group.newBuffer("b", GL_SHADER_STORAGE_BUFFER)->getTarget(),
              GLenum(GL_SHADER_STORAGE_BUFFER));
    EXPECT_EQ(group.newGeometryShader("g")->getType(), GLenum(GL_GEOMETRY_SHADER));
    EXPECT_EQ(group.newComputeShader("c")->getType(), GLenum(GL_COMPUTE_SHADER));
    // EXPECT_STREQ because a sampler's name comes back as a C string, where EXPECT_EQ would
    // compare pointers.
    EXPECT_STREQ(group.newSampler("s")->getName(), "s");
    EXPECT_EQ(group.newGroup("sub")->getName(), "sub");
    // rootGroup is a group that exists without being constructed here, named root.
    EXPECT_EQ(rootGroup.getName(), "root");
}
