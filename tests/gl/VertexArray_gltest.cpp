/*
 * Checks VertexArray against a live GL context. Attaching a buffer for a vertex type must point
 * binding 0 at that buffer, with the type's size as stride, and enable one float attribute per
 * field at binding 0. A failed attach must leave the remembered buffer alone. Only the
 * parameterless create makes a GL vertex array, and assignment hands the GL object over to the
 * target. ProbeArray makes the protected vertexBuffer pointer readable, and attribute and binding0
 * read GL's state back.
 */
#include "gl/BufferObject.h"
#include "gl/VertexArray.h"
#include "tests/support/GlContext.h"

#include <vector>

using VertexArrayTest = GlTest;

namespace {

struct ProbeArray : VertexArray {
    using VertexArray::VertexArray;
    using VertexArray::vertexBuffer;
};

struct Attribute {
    GLint enabled, size, type, normalized, offset, binding;
};

// Most fields are read through direct state access, which needs no binding.
Attribute attribute(GLuint vao, GLuint location) {
    Attribute a{};
    glGetVertexArrayIndexediv(vao, location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
    glGetVertexArrayIndexediv(vao, location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
    glGetVertexArrayIndexediv(vao, location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
    glGetVertexArrayIndexediv(vao, location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
    glGetVertexArrayIndexediv(vao, location, GL_VERTEX_ATTRIB_RELATIVE_OFFSET, &a.offset);
    // The binding index of an attribute is read from the bound vertex array.
    glBindVertexArray(vao);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_BINDING, &a.binding);
    glBindVertexArray(0);
    return a;
}

// Buffer and stride at binding 0 of the vertex array.
std::pair<GLuint, GLint> binding0(GLuint vao) {
    GLint buffer = 0, stride = 0;
    // Indexed binding state is read from whatever vertex array is bound, so this one is bound for
    // the query and unbound after.
    glBindVertexArray(vao);
    glGetIntegeri_v(GL_VERTEX_BINDING_BUFFER, 0, &buffer);
    glGetIntegeri_v(GL_VERTEX_BINDING_STRIDE, 0, &stride);
    glBindVertexArray(0);
    return {GLuint(buffer), stride};
}

// Each expected pair is an attribute's component count and byte offset, at locations 0, 1, 2 and
// so on. For example, MeshVertex expects 3 floats at 0, 3 at 12 and 2 at 24.
template <typename V> void expectLayout(const std::vector<std::pair<GLint, GLint>>& expected) {
    SCOPED_TRACE(sizeof(V));
    BufferObject vbo(GL_ARRAY_BUFFER, "vbo");
    ProbeArray vao("vao");
    ASSERT_TRUE(vbo.create(0));
    // Room for four vertices with no data; only the layout is under test.
    ASSERT_TRUE(vbo.setData(nullptr, 4 * sizeof(V), GL_STATIC_DRAW));
    ASSERT_TRUE(vao.create());
    ASSERT_TRUE(vao.attachVertexBuffer<V>(&vbo));
    EXPECT_EQ(vao.vertexBuffer, &vbo);
    EXPECT_EQ(binding0(vao.getHandle()), std::make_pair(vbo.getHandle(), GLint(sizeof(V))));
    for (GLuint loc = 0; loc < expected.size(); ++loc) {
        const Attribute a = attribute(vao.getHandle(), loc);
        EXPECT_EQ(a.enabled, GL_TRUE) << loc;
        EXPECT_EQ(a.size, expected[loc].first) << loc;
        EXPECT_EQ(a.offset, expected[loc].second) << loc;
        EXPECT_EQ(a.type, GL_FLOAT) << loc;
        EXPECT_EQ(a.normalized, GL_FALSE) << loc;
        EXPECT_EQ(a.binding, 0) << loc;
    }
    // The first location past the layout must stay disabled, so the attach enables no extra
    // attributes.
    EXPECT_EQ(attribute(vao.getHandle(), GLuint(expected.size())).enabled, GL_FALSE);
}

} // namespace

TEST_F(VertexArrayTest, AttachSetsTheLayoutOfEachVertexType) {
    expectLayout<PosUvVertex>({{2, 0}, {2, 8}});
    expectLayout<MeshVertex>({{3, 0}, {3, 12}, {2, 24}});
    expectLayout<CloudVertex>({{4, 0}, {4, 16}, {4, 32}, {4, 48}});
}

TEST_F(VertexArrayTest, FailedAttachKeepsThePreviousBuffer) {
    BufferObject first(GL_ARRAY_BUFFER, "first"), second(GL_ARRAY_BUFFER, "second");
    ASSERT_TRUE(first.create(0));
    ProbeArray vao("vao");
    ASSERT_TRUE(vao.create());
    ASSERT_TRUE(vao.attachVertexBuffer<PosUvVertex>(&first));
    // A name that was never made a buffer is a GL error.
    BufferObject bogus(GL_ARRAY_BUFFER, "bogus");
    ASSERT_TRUE(bogus.create(0));
    const GLuint bogusHandle = bogus.getHandle();
    // The name is deleted behind the wrapper's back, so attaching it raises a GL error.
    glDeleteBuffers(1, &bogusHandle);
    EXPECT_FALSE(vao.attachVertexBuffer<PosUvVertex>(&bogus));
    EXPECT_EQ(vao.vertexBuffer, &first);

    ASSERT_TRUE(second.create(0));
    EXPECT_TRUE(vao.attachVertexBuffer<MeshVertex>(&second));
    EXPECT_EQ(vao.vertexBuffer, &second);
    // A MeshVertex is 32 bytes, which becomes the stride.
    EXPECT_EQ(binding0(vao.getHandle()), std::make_pair(second.getHandle(), GLint(32)));
    EXPECT_TRUE(vao.bind());
    glBindVertexArray(0);
}

TEST_F(VertexArrayTest, OnlyTheNonVirtualCreateMakesAVertexArray) {
    VertexArray vao("vao");
    BaseGLObject& base = vao;
    // Through the base reference the virtual create refuses and makes no GL name.
    EXPECT_FALSE(base.create(GL_ARRAY_BUFFER));
    EXPECT_EQ(vao.getHandle(), 0u);
    EXPECT_TRUE(vao.create());
    EXPECT_TRUE(glIsVertexArray(vao.getHandle()));
}

TEST_F(VertexArrayTest, AssignmentLeavesTheGLObjectToTheTarget) {
    GLuint handle = 0;
    {
        VertexArray target("target");
        {
            VertexArray source("source");
            ASSERT_TRUE(source.create());
            handle = source.getHandle();
            // Once the source is destroyed, its GL name must still exist and belong to the target.
            // The name goes away only when the target is destroyed.
            target = source;
        }
        EXPECT_TRUE(glIsVertexArray(handle));
        EXPECT_EQ(target.getHandle(), handle);
    }
    EXPECT_FALSE(glIsVertexArray(handle));
}
