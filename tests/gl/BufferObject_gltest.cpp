/*
 * Exercises BufferObject against a live GL context, reading the buffer back through
 * direct-state-access queries. Buffers are made with create and filled either with immutable
 * storage or with mutable data. Then updates, binding, assignment and destruction are checked
 * against what GL itself reports.
 */
#include "gl/BufferObject.h"
#include "tests/support/GlContext.h"

#include <array>
#include <numeric>
#include <vector>

using BufferObjectTest = GlTest;

namespace {

using Bytes = std::vector<unsigned char>;

// n consecutive bytes starting at first, e.g. (4, 1) gives 1 2 3 4; values wrap past 255.
Bytes sequence(std::size_t n, unsigned char first) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
}

// Sizes the copy from GL_BUFFER_SIZE, so the result always covers the whole buffer as GL sees it,
// not as the wrapper records it.
Bytes contents(BufferObject& buffer) {
    GLint64 size = 0;
    glGetNamedBufferParameteri64v(buffer.getHandle(), GL_BUFFER_SIZE, &size);
    Bytes b(static_cast<std::size_t>(size));
    glGetNamedBufferSubData(buffer.getHandle(), 0, size, b.data());
    return b;
}

GLint bufferInt(BufferObject& buffer, GLenum pname) {
    GLint v = -1;
    glGetNamedBufferParameteriv(buffer.getHandle(), pname, &v);
    return v;
}

} // namespace

TEST_F(BufferObjectTest, StorageAndDataHoldTheirContents) {
    const Bytes initial = sequence(32, 1);
    BufferObject immutable(GL_ARRAY_BUFFER, "immutable");
    ASSERT_TRUE(immutable.create(0));
    EXPECT_TRUE(immutable.setStorage(initial.data(), 32, GL_DYNAMIC_STORAGE_BIT));
    EXPECT_FALSE(immutable.isMutable());
    EXPECT_EQ(contents(immutable), initial);
    EXPECT_EQ(bufferInt(immutable, GL_BUFFER_IMMUTABLE_STORAGE), GL_TRUE);
    EXPECT_EQ(bufferInt(immutable, GL_BUFFER_STORAGE_FLAGS), GL_DYNAMIC_STORAGE_BIT);

    BufferObject mutableData(GL_ARRAY_BUFFER, "mutable");
    ASSERT_TRUE(mutableData.create(0));
    EXPECT_TRUE(mutableData.setData(initial.data(), 32, GL_STREAM_DRAW));
    EXPECT_TRUE(mutableData.isMutable());
    EXPECT_EQ(contents(mutableData), initial);
    EXPECT_EQ(bufferInt(mutableData, GL_BUFFER_USAGE), GL_STREAM_DRAW);
    // A null pointer with a new size re-specifies the mutable store to 8 uninitialised bytes.
    EXPECT_TRUE(mutableData.setData(nullptr, 8, GL_STATIC_DRAW));
    EXPECT_EQ(bufferInt(mutableData, GL_BUFFER_SIZE), 8);

    // Immutable storage cannot be re-specified.
    EXPECT_FALSE(immutable.setData(initial.data(), 32, GL_STATIC_DRAW));
}

TEST_F(BufferObjectTest, UpdateWritesInPlaceOrReSpecifiesFromZero) {
    struct Case {
        const char* what;
        bool immutable;
        GLintptr offset;
        GLsizeiptr size;
        bool ok;
        GLint sizeAfter;
    };
    // Rules the table encodes: an update inside the buffer writes in place; an update from offset
    // 0 with a size other than 32 re-specifies a mutable buffer to that size and fails on
    // immutable storage; 28 + 8 = 36 runs past the 32 bytes and fails.
    const Case cases[] = {
        {"whole buffer", false, 0, 32, true, 32},
        {"tail", false, 16, 16, true, 32},
        {"middle", false, 4, 8, true, 32},
        {"middle of storage", true, 4, 8, true, 32},
        {"tail of storage", true, 24, 8, true, 32},
        {"past the end", false, 28, 8, false, 32},
        {"from zero, shorter", false, 0, 12, true, 12},
        {"from zero, longer", false, 0, 48, true, 48},
        {"from zero, shorter storage", true, 0, 12, false, 32},
    };
    const Bytes initial = sequence(32, 1);
    const Bytes update = sequence(48, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BufferObject buffer(GL_ARRAY_BUFFER, "buffer");
        ASSERT_TRUE(buffer.create(0));
        ASSERT_TRUE(c.immutable ? buffer.setStorage(initial.data(), 32, GL_DYNAMIC_STORAGE_BIT)
                                : buffer.setData(initial.data(), 32, GL_DYNAMIC_DRAW));
        // Usage is checked after every case, so re-specifying must keep GL_DYNAMIC_DRAW rather
        // than take a new usage.
        EXPECT_EQ(buffer.updateData(update.data(), c.offset, c.size), c.ok);
        EXPECT_EQ(bufferInt(buffer, GL_BUFFER_SIZE), c.sizeAfter);
        if (!c.immutable) {
            EXPECT_EQ(bufferInt(buffer, GL_BUFFER_USAGE), GL_DYNAMIC_DRAW);
        }

        Bytes expected;
        if (!c.ok) {
            expected = initial;
        } else if (c.offset == 0 && c.size != 32) {
            expected.assign(update.begin(), update.begin() + c.size);
        } else {
            expected = initial;
            std::copy(update.begin(), update.begin() + c.size, expected.begin() + c.offset);
        }
        EXPECT_EQ(contents(buffer), expected);
    }
}

TEST_F(BufferObjectTest, CreateKeepsOrReplacesTheTargetAndBindUsesIt) {
    BufferObject kept(GL_UNIFORM_BUFFER, "kept");
    ASSERT_TRUE(kept.create(0));
    EXPECT_EQ(kept.getTarget(), GLenum(GL_UNIFORM_BUFFER));

    BufferObject replaced(GL_ARRAY_BUFFER, "replaced");
    ASSERT_TRUE(replaced.create(GL_SHADER_STORAGE_BUFFER));
    EXPECT_EQ(replaced.getTarget(), GLenum(GL_SHADER_STORAGE_BUFFER));
    ASSERT_TRUE(replaced.setData(nullptr, 64, GL_DYNAMIC_COPY));
    EXPECT_TRUE(replaced.bind());
    GLint bound = 0;
    glGetIntegerv(GL_SHADER_STORAGE_BUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), replaced.getHandle());

    EXPECT_TRUE(replaced.bindBase(GL_SHADER_STORAGE_BUFFER, 0));
    GLint indexed = 0;
    glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 0, &indexed);
    EXPECT_EQ(GLuint(indexed), replaced.getHandle());
    EXPECT_TRUE(replaced.invalidate());
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, 0);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}

TEST_F(BufferObjectTest, AssignmentHandsTheBufferOverToTheTarget) {
    GLuint handle = 0;
    // The destructor prints "~BufferObject" to stdout; the first capture must stay empty, because
    // the handed-over source is destroyed without printing or deleting the GL buffer.
    testing::internal::CaptureStdout();
    {
        BufferObject target(GL_ARRAY_BUFFER, "target");
        {
            BufferObject source(GL_SHADER_STORAGE_BUFFER, "source");
            ASSERT_TRUE(source.create(0));
            ASSERT_TRUE(source.setData(nullptr, 24, GL_STATIC_DRAW));
            handle = source.getHandle();
            target = source;
            EXPECT_TRUE(source.isHandedOver());
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(glIsBuffer(handle));
        EXPECT_EQ(target.getHandle(), handle);
        EXPECT_STREQ(target.getName(), "source");
        EXPECT_EQ(target.getTarget(), GLenum(GL_SHADER_STORAGE_BUFFER));
        EXPECT_TRUE(target.isMutable());
        // The recorded size came along: a whole-buffer update writes in place.
        const std::array<unsigned char, 24> bytes{};
        EXPECT_TRUE(target.updateData(bytes.data(), 0, 24));
        // A new capture starts here, so only the target's destruction at the closing brace is
        // recorded.
        testing::internal::CaptureStdout();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "~BufferObject");
    // Destroying the target, the new owner, deletes the buffer.
    EXPECT_FALSE(glIsBuffer(handle));
}
