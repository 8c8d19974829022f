/*
 * Tests shaders, shader programs and ShaderException against a live GL context. They cover compile
 * and link failures with their messages, saving and loading source files, and setting uniforms by
 * name and by location. They also check attach and detach bookkeeping on both sides, object
 * lifetimes and compute dispatch. Tests that need a working program use the fixture's build; tests
 * that need a failure create and compile by hand.
 */
#include "gl/FragmentShader.h"
#include "gl/ShaderException.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexShader.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"

#include <glm/gtc/matrix_transform.hpp>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Writes only gl_Position and declares no outputs, so it links with any fragment source used here.
const char* kVertex = R"(#version 450
void main() { gl_Position = vec4(float(gl_VertexID), 0.0, 0.0, 1.0); }
)";

// Every uniform takes part in the output so none is optimised away.
const char* kUniforms = R"(#version 450
uniform float g_float;
uniform int g_int;
uniform uint g_uint;
uniform vec2 g_vec2;
uniform vec3 g_vec3;
uniform vec4 g_vec4;
uniform ivec2 g_ivec2;
uniform ivec3 g_ivec3;
uniform ivec4 g_ivec4;
uniform uvec2 g_uvec2;
uniform uvec3 g_uvec3;
uniform uvec4 g_uvec4;
uniform mat2 m_mat2;
uniform mat3 m_mat3;
uniform mat4 m_mat4;
uniform mat2x3 m_mat2x3;
uniform mat3x2 m_mat3x2;
uniform mat2x4 m_mat2x4;
uniform mat4x2 m_mat4x2;
uniform mat3x4 m_mat3x4;
uniform mat4x3 m_mat4x3;
out vec4 o_color;
void main() {
    float s = g_float + float(g_int) + float(g_uint) + g_vec2.x + g_vec3.x + g_vec4.x
        + float(g_ivec2.x + g_ivec3.x + g_ivec4.x) + float(g_uvec2.x + g_uvec3.x + g_uvec4.x)
        + m_mat2[0][0] + m_mat3[0][0] + m_mat4[0][0] + m_mat2x3[0][0] + m_mat3x2[0][0]
        + m_mat2x4[0][0] + m_mat4x2[0][0] + m_mat3x4[0][0] + m_mat4x3[0][0];
    o_color = vec4(s);
}
)";

// Members are destroyed in reverse order, so the program goes before the two shaders attached to
// it.
class ShaderTest : public GlTest {
protected:
    // Compiles both stages and links them, as every caller builds a program.
    void build(const char* fragmentSource) {
        // A fatal assertion in this void helper returns only from the helper; the calling test
        // carries on with whatever was built.
        ASSERT_TRUE(vertex.create(0));
        ASSERT_TRUE(fragment.create(0));
        ASSERT_TRUE(vertex.compile(kVertex)) << vertex.getInfoLog();
        ASSERT_TRUE(fragment.compile(fragmentSource)) << fragment.getInfoLog();
        ASSERT_TRUE(program.create());
        ASSERT_TRUE(program.attach(&vertex));
        ASSERT_TRUE(program.attach(&fragment));
        ASSERT_TRUE(program.link()) << program.getInfoLog();
    }

    VertexShader vertex{"vert"};
    FragmentShader fragment{"frag"};
    ShaderProgram program{"prog"};
};

// T must be a glm matrix; &value[0][0] points at its column-major floats, which GL fills in full.
// A mat2x3, for example, receives 2 columns of 3, so 6 floats.
template <typename T> T readFloats(GLuint program, const char* name) {
    T value{};
    glGetUniformfv(program, glGetUniformLocation(program, name), &value[0][0]);
    return value;
}

} // namespace

TEST_F(ShaderTest, CompileErrorsGiveFalseAndAKindZeroExceptionWithTheLog) {
    testsupport::TempDir dir;
    const std::string file = dir.write("broken.frag", "#version 450\nvoid main() { nope(); }\n");
    fragment.create(0);
    fragment.loadFromFile(file);
    EXPECT_FALSE(fragment.compile());
    EXPECT_FALSE(fragment.isCompiled());
    const std::string log = fragment.getInfoLog();
    EXPECT_FALSE(log.empty());
    // Kind 0 is the compile kind; its message gives the shader's name, then its file in
    // parentheses, then the info log.
    ShaderException e(0, &fragment);
    EXPECT_EQ(e.getKind(), 0);
    EXPECT_EQ(std::string(e.what()), "unable to compile shader frag (" + file + "):\n" + log);

    // Empty source, as an unreadable file leaves it: the name is kept, the compile fails.
    fragment.loadFromFile(dir.file("missing.frag"));
    EXPECT_EQ(fragment.getSource(), "");
    EXPECT_EQ(fragment.getFileName(), dir.file("missing.frag"));
    EXPECT_FALSE(fragment.compile());
    EXPECT_FALSE(fragment.isCompiled());

    // A good compile after a bad one sets the flag again.
    EXPECT_TRUE(fragment.compile("#version 450\nout vec4 c;\nvoid main() { c = vec4(1); }\n"));
    EXPECT_TRUE(fragment.isCompiled());
}

// The compile succeeds because f is only declared; the missing definition surfaces at link time,
// so link returns false with a non-empty log.
TEST_F(ShaderTest, LinkErrorsGiveFalseAndAKindOneExceptionWithTheLog) {
    // Declared but never defined: compiles, fails to link.
    vertex.create(0);
    fragment.create(0);
    ASSERT_TRUE(vertex.compile(kVertex));
    ASSERT_TRUE(
        fragment.compile("#version 450\nvec4 f();\nout vec4 c;\nvoid main() { c = f(); }\n"));
    program.create();
    program.attach(&vertex);
    program.attach(&fragment);
    EXPECT_FALSE(program.link());
    const std::string log = program.getInfoLog();
    EXPECT_FALSE(log.empty());
    ShaderException e(1, &program);
    EXPECT_EQ(e.getKind(), 1);
    EXPECT_EQ(e.getObject(), &program);
    EXPECT_EQ(std::string(e.what()), "unable to link program prog:\n" + log);

    // Thrown and caught as the caller's handler does, it keeps its message.
    try {
        // Throwing copies the exception; catching the copy as std::exception checks that what()
        // survives the copy and the base-class view.
        throw e;
    } catch (const std::exception& caught) {
        EXPECT_EQ(std::string(caught.what()), "unable to link program prog:\n" + log);
    }
}

// The 600-character file name pushes the message well past its limit; the text is cut to 511
// characters, and its start still names the kind and the shader.
TEST_F(ShaderTest, ExceptionMessagesAreCutToTheBuffer) {
    fragment.create(0);
    fragment.compile("#version 450\nvoid main() { nope(); }\n");
    fragment.setFileName(std::string(600, 'x'));
    ShaderException e(0, &fragment);
    const std::string text = e.what();
    EXPECT_EQ(text.size(), 511u);
    EXPECT_EQ(text.substr(0, 30), "unable to compile shader frag ");

    // With a null object both kinds give the same fixed message instead of naming anything.
    for (int kind : {0, 1}) {
        EXPECT_STREQ(ShaderException(kind, nullptr).what(), "shader object is nullptr");
    }
}

// The fragment here was never created or compiled: save writes the source set on the object, and a
// second shader loads and compiles it to prove the round trip is exact.
TEST_F(ShaderTest, SourceIsSavedToAndLoadedFromItsFile) {
    testsupport::TempDir dir;
    const std::string file = dir.file("saved.frag");
    fragment.setSource(std::string(kUniforms));
    EXPECT_FALSE(fragment.setFileName(file));
    EXPECT_TRUE(fragment.save());
    FragmentShader other("other");
    other.create(0);
    other.loadFromFile(file);
    EXPECT_EQ(other.getSource(), kUniforms);
    EXPECT_TRUE(other.compile()) << other.getInfoLog();
}

TEST_F(ShaderTest, UniformsSetByNameReadBack) {
    build(kUniforms);
    const GLuint h = program.getHandle();
    auto loc = [&](const char* n) { return glGetUniformLocation(h, n); };

    EXPECT_TRUE(program.setUniform("g_float", 1.5f));
    EXPECT_TRUE(program.setUniform("g_int", GLint(-7)));
    // 4000000000 is above the largest GLint, so reading it back unchanged shows the unsigned path
    // is used rather than a signed one.
    EXPECT_TRUE(program.setUniform("g_uint", GLuint(4000000000u)));
    EXPECT_TRUE(program.setUniform("g_vec2", glm::vec2(1, 2)));
    EXPECT_TRUE(program.setUniform("g_vec3", glm::vec3(1, 2, 3)));
    EXPECT_TRUE(program.setUniform("g_vec4", glm::vec4(1, 2, 3, 4)));
    EXPECT_TRUE(program.setUniform("g_ivec2", glm::ivec2(-1, 2)));
    EXPECT_TRUE(program.setUniform("g_ivec3", glm::ivec3(-1, 2, -3)));
    EXPECT_TRUE(program.setUniform("g_ivec4", glm::ivec4(-1, 2, -3, 4)));
    EXPECT_TRUE(program.setUniform("g_uvec2", glm::uvec2(5, 6)));
    EXPECT_TRUE(program.setUniform("g_uvec3", glm::uvec3(5, 6, 7)));
    EXPECT_TRUE(program.setUniform("g_uvec4", glm::uvec4(5, 6, 7, 8)));

    float f = 0;
    glGetUniformfv(h, loc("g_float"), &f);
    EXPECT_EQ(f, 1.5f);
    GLint i = 0;
    glGetUniformiv(h, loc("g_int"), &i);
    EXPECT_EQ(i, -7);
    GLuint u = 0;
    glGetUniformuiv(h, loc("g_uint"), &u);
    EXPECT_EQ(u, 4000000000u);
    // One four-wide buffer is reused for the 2- and 3-component reads, since GL writes only the
    // uniform's own components; the narrowing glm conversion drops the rest.
    glm::vec4 v4{};
    glGetUniformfv(h, loc("g_vec2"), &v4[0]);
    EXPECT_EQ(glm::vec2(v4), glm::vec2(1, 2));
    glGetUniformfv(h, loc("g_vec3"), &v4[0]);
    EXPECT_EQ(glm::vec3(v4), glm::vec3(1, 2, 3));
    glGetUniformfv(h, loc("g_vec4"), &v4[0]);
    EXPECT_EQ(v4, glm::vec4(1, 2, 3, 4));
    glm::ivec4 i4{};
    glGetUniformiv(h, loc("g_ivec2"), &i4[0]);
    EXPECT_EQ(glm::ivec2(i4), glm::ivec2(-1, 2));
    glGetUniformiv(h, loc("g_ivec3"), &i4[0]);
    EXPECT_EQ(glm::ivec3(i4), glm::ivec3(-1, 2, -3));
    glGetUniformiv(h, loc("g_ivec4"), &i4[0]);
    EXPECT_EQ(i4, glm::ivec4(-1, 2, -3, 4));
    glm::uvec4 u4{};
    glGetUniformuiv(h, loc("g_uvec2"), &u4[0]);
    EXPECT_EQ(glm::uvec2(u4), glm::uvec2(5, 6));
    glGetUniformuiv(h, loc("g_uvec3"), &u4[0]);
    EXPECT_EQ(glm::uvec3(u4), glm::uvec3(5, 6, 7));
    glGetUniformuiv(h, loc("g_uvec4"), &u4[0]);
    EXPECT_EQ(u4, glm::uvec4(5, 6, 7, 8));

    // Matrices are column-major; transpose is passed on to GL.
    const glm::mat4 m4 = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
    EXPECT_TRUE(program.setUniform("m_mat4", m4));
    EXPECT_EQ(readFloats<glm::mat4>(h, "m_mat4"), m4);
    // With transpose GL_TRUE, GL treats the data as row-major, so the stored uniform reads back as
    // the transpose of m4.
    EXPECT_TRUE(program.setUniform("m_mat4", m4, GL_TRUE));
    EXPECT_EQ(readFloats<glm::mat4>(h, "m_mat4"), glm::transpose(m4));
    // glm takes constructor values column by column, so the first column of m3 is (1, 2, 3).
    const glm::mat3 m3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_TRUE(program.setUniform("m_mat3", m3));
    EXPECT_EQ(readFloats<glm::mat3>(h, "m_mat3"), m3);
    const glm::mat2 m2(1, 2, 3, 4);
    EXPECT_TRUE(program.setUniform("m_mat2", m2));
    EXPECT_EQ(readFloats<glm::mat2>(h, "m_mat2"), m2);
    // mat2x3 has 2 columns of 3 rows; mat3x2 below has the same six numbers as 3 columns of 2, so
    // each matrix shape has its own upload path.
    const glm::mat2x3 m23(1, 2, 3, 4, 5, 6);
    EXPECT_TRUE(program.setUniform("m_mat2x3", m23));
    EXPECT_EQ(readFloats<glm::mat2x3>(h, "m_mat2x3"), m23);
    const glm::mat3x2 m32(1, 2, 3, 4, 5, 6);
    EXPECT_TRUE(program.setUniform("m_mat3x2", m32));
    EXPECT_EQ(readFloats<glm::mat3x2>(h, "m_mat3x2"), m32);
    const glm::mat2x4 m24(1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_TRUE(program.setUniform("m_mat2x4", m24));
    EXPECT_EQ(readFloats<glm::mat2x4>(h, "m_mat2x4"), m24);
    const glm::mat4x2 m42(1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_TRUE(program.setUniform("m_mat4x2", m42));
    EXPECT_EQ(readFloats<glm::mat4x2>(h, "m_mat4x2"), m42);
    const glm::mat3x4 m34(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    EXPECT_TRUE(program.setUniform("m_mat3x4", m34));
    EXPECT_EQ(readFloats<glm::mat3x4>(h, "m_mat3x4"), m34);
    const glm::mat4x3 m43(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    EXPECT_TRUE(program.setUniform("m_mat4x3", m43));
    EXPECT_EQ(readFloats<glm::mat4x3>(h, "m_mat4x3"), m43);
}

TEST_F(ShaderTest, UniformsByLocationUnknownNamesAndDoubles) {
    build(kUniforms);
    const GLuint h = program.getHandle();
    const GLint where = glGetUniformLocation(h, "g_float");

    // A double is narrowed to the float uniform.
    EXPECT_TRUE(program.setUniform(where, 0.1));
    float f = 0;
    glGetUniformfv(h, where, &f);
    // The expected value is 0.1 narrowed to float, since a float uniform cannot hold the double
    // exactly.
    EXPECT_EQ(f, static_cast<float>(0.1));

    EXPECT_TRUE(program.setUniform(glGetUniformLocation(h, "g_ivec3"), glm::ivec3(9, 8, 7)));
    glm::ivec4 i4{};
    glGetUniformiv(h, glGetUniformLocation(h, "g_ivec3"), &i4[0]);
    EXPECT_EQ(glm::ivec3(i4), glm::ivec3(9, 8, 7));

    // An unknown name (location -1) is silently ignored by GL: true, nothing changes.
    EXPECT_TRUE(program.setUniform("g_nothing", 3.0f));
    glGetUniformfv(h, where, &f);
    EXPECT_EQ(f, static_cast<float>(0.1));

    // A wrong type for the uniform is a GL error.
    EXPECT_FALSE(program.setUniform("g_float", GLint(3)));
}

TEST_F(ShaderTest, AttachAndDetachBookkeeping) {
    build(kUniforms);
    // Attaching records the link on both sides: the shader lists the program, and the program
    // files the shader under its GL stage.
    EXPECT_EQ(vertex.getPrograms().count(&program), 1u);
    EXPECT_EQ(program.getAttachedShaders().at(GL_FRAGMENT_SHADER).count(&fragment), 1u);

    // The second glAttachShader of the same shader fails and records nothing more.
    EXPECT_FALSE(program.attach(&fragment));
    EXPECT_EQ(program.getAttachedShaders().at(GL_FRAGMENT_SHADER).size(), 1u);

    // A stage that was never attached, or a shader of an attached stage that is not there.
    Shader compute(GL_COMPUTE_SHADER, "comp");
    // The compute stage was never attached, so the program has no entry for it and detach reports
    // false.
    EXPECT_FALSE(program.detach(&compute));
    FragmentShader stranger("stranger");
    stranger.create(0);
    // stranger has a GL object but is not attached, so detaching it fails even though its stage is
    // present.
    EXPECT_FALSE(program.detach(&stranger));

    EXPECT_TRUE(program.detach(&fragment));
    EXPECT_TRUE(program.getAttachedShaders().at(GL_FRAGMENT_SHADER).empty());
    EXPECT_EQ(fragment.getPrograms().count(&program), 1u); // the shader's own set stays
    // Only the vertex shader is still attached in GL, matching the emptied fragment entry.
    GLint count = 0;
    glGetProgramiv(program.getHandle(), GL_ATTACHED_SHADERS, &count);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(program.stub(nullptr));
}

// The inner scope destroys the program while the shader lives on; the program's GL object is gone,
// but the shader keeps its own.
TEST_F(ShaderTest, ShaderOutlivesItsProgramAndKeepsItsGLObject) {
    GLuint shaderHandle = 0, programHandle = 0;
    {
        auto shader = std::make_unique<VertexShader>("v");
        {
            ShaderProgram prog("p");
            prog.create();
            shader->create(0);
            shader->compile(kVertex);
            prog.attach(shader.get());
            programHandle = prog.getHandle();
        }
        shaderHandle = shader->getHandle();
        EXPECT_FALSE(glIsProgram(programHandle));
    } // the shader's program pointer dangles here and must not be touched
    // The GL shader outlives both C++ objects, so the test deletes it itself to leave the context
    // clean.
    EXPECT_TRUE(glIsShader(shaderHandle));
    glDeleteShader(shaderHandle);
}

TEST_F(ShaderTest, CreateKeepsOrReplacesTheStageAndComputeDispatches) {
    Shader shader(GL_FRAGMENT_SHADER, "s");
    // Other tests pass 0 to create and keep the constructor's stage; a nonzero type here replaces
    // the fragment stage with compute, both in the object and in GL.
    ASSERT_TRUE(shader.create(GL_COMPUTE_SHADER));
    EXPECT_EQ(shader.getType(), static_cast<GLenum>(GL_COMPUTE_SHADER));
    GLint type = 0;
    glGetShaderiv(shader.getHandle(), GL_SHADER_TYPE, &type);
    EXPECT_EQ(type, GL_COMPUTE_SHADER);
    ASSERT_TRUE(shader.compile("#version 450\nlayout(local_size_x = 1) in;\nvoid main() {}\n"));

    // With no program in use, dispatchCompute reports false; it succeeds only after the linked
    // compute program is made current.
    glUseProgram(0);
    EXPECT_FALSE(shader.dispatchCompute(1, 1, 1)); // no program in use
    ShaderProgram prog("compute");
    prog.create();
    prog.attach(&shader);
    ASSERT_TRUE(prog.link());
    ASSERT_TRUE(prog.use());
    EXPECT_TRUE(shader.dispatchCompute(1, 1, 1));
    // Clears the current program so later tests start with none in use.
    glUseProgram(0);
}
