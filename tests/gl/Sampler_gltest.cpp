/*
 * Checks the Sampler wrapper against a live GL context. It creates a sampler, sets and reads back
 * float, enum and colour parameters, and binds it to a texture unit. It also checks that the GL
 * object is gone once the wrapper leaves scope.
 */
#include "gl/Sampler.h"
#include "tests/support/GlContext.h"

#include <limits>

using SamplerTest = GlTest;

TEST_F(SamplerTest, ParametersBindingAndDeletion) {
    // The handle is kept outside the inner scope so it can still be queried after the Sampler is
    // destroyed.
    GLuint handle = 0;
    {
        Sampler sampler("sampler");
        ASSERT_TRUE(sampler.create(0));
        handle = sampler.getHandle();
        EXPECT_TRUE(glIsSampler(handle));

        EXPECT_TRUE(sampler.setParameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST));
        EXPECT_TRUE(sampler.setParameter(GL_TEXTURE_MAX_ANISOTROPY, 4.0f));
        EXPECT_TRUE(sampler.setParameter(GL_TEXTURE_BORDER_COLOR, glm::vec4(0.5f, 0, 1, 1)));
        GLint mag = 0;
        GLfloat aniso = 0, border[4] = {};
        EXPECT_TRUE(sampler.getParameter(GL_TEXTURE_MAG_FILTER, &mag));
        EXPECT_TRUE(sampler.getParameter(GL_TEXTURE_MAX_ANISOTROPY, &aniso));
        EXPECT_TRUE(sampler.getParameter(GL_TEXTURE_BORDER_COLOR, border));
        EXPECT_EQ(mag, GL_NEAREST);
        EXPECT_EQ(aniso, 4.0f);
        EXPECT_EQ(glm::vec4(border[0], border[1], border[2], border[3]), glm::vec4(0.5f, 0, 1, 1));

        // Integer colours are normalised over the whole int range.
        glm::ivec4 borderInt(0, std::numeric_limits<GLint>::max(), 0, 0);
        EXPECT_TRUE(sampler.setParameter(GL_TEXTURE_BORDER_COLOR, borderInt));
        EXPECT_TRUE(sampler.getParameter(GL_TEXTURE_BORDER_COLOR, border));
        EXPECT_NEAR(border[0], 0.0f, 1e-6f);
        EXPECT_NEAR(border[1], 1.0f, 1e-6f);
        // GL_NEAREST is a filter value, not a wrap mode, so setting it on a wrap parameter is
        // rejected and setParameter returns false.
        EXPECT_FALSE(sampler.setParameter(GL_TEXTURE_WRAP_S, GL_NEAREST));

        EXPECT_TRUE(sampler.bind(3));
        // GL_SAMPLER_BINDING reports the sampler of the active texture unit, so unit 3 must be
        // made active before the query.
        glActiveTexture(GL_TEXTURE3);
        GLint bound = 0;
        glGetIntegerv(GL_SAMPLER_BINDING, &bound);
        // The binding and active unit are reset before the comparison, so later tests start from
        // unit 0 with no sampler bound.
        glBindSampler(3, 0);
        glActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(GLuint(bound), handle);
    }
    // Destroying the wrapper at the end of the scope deleted the GL sampler, so the old handle no
    // longer names one.
    EXPECT_FALSE(glIsSampler(handle));
}
