// What the starfield and free-direction parts build at init: the sampling state of their
// textures (what the sprites, the image and the tail's mipmapped reads of the scene depend on)
// and the free-direction stage's shader without "mainFrag".
#include "gl/ResourceManagerGroup.h"
#include "gl/ShaderException.h"
#include "parts/part_Starfield.h"
#include "parts/part_freedir.h"
#include "tests/parts/DemoPartsFixture.h"

#include <gtest/gtest.h>

namespace {

using PartInitTest = DemoPartsFixture<64, 36>;

// The four sampling parameters of one texture, as the GL reports them.
struct Sampling {
    GLint minFilter, magFilter, wrapS, wrapT;
};

// Reads by handle through direct state access, so nothing is bound; the struct starts zeroed, so a
// query that writes nothing leaves 0.
Sampling samplingOf(BaseGLObject* texture) {
    Sampling s{};
    GLuint handle = texture->getHandle();
    glGetTextureParameteriv(handle, GL_TEXTURE_MIN_FILTER, &s.minFilter);
    glGetTextureParameteriv(handle, GL_TEXTURE_MAG_FILTER, &s.magFilter);
    glGetTextureParameteriv(handle, GL_TEXTURE_WRAP_S, &s.wrapS);
    glGetTextureParameteriv(handle, GL_TEXTURE_WRAP_T, &s.wrapT);
    return s;
}

// ASSERT_NE returns from this helper on a null texture before samplingOf dereferences it; the
// calling test carries on with its next check.
void expectSampling(BaseGLObject* texture, Sampling expected, const char* what) {
    ASSERT_NE(texture, nullptr) << what;
    Sampling s = samplingOf(texture);
    EXPECT_EQ(s.minFilter, expected.minFilter) << what;
    EXPECT_EQ(s.magFilter, expected.magFilter) << what;
    EXPECT_EQ(s.wrapS, expected.wrapS) << what;
    EXPECT_EQ(s.wrapT, expected.wrapT) << what;
}

// Mipmapped linear minification with edges clamped, expected of every colour attachment the parts
// sample.
constexpr Sampling trilinearClamped{GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE,
                                    GL_CLAMP_TO_EDGE};

TEST_F(PartInitTest, StarfieldTexturesAreTrilinearAndClampedButItsDepthKeepsTheDefaults) {
    part_Starfield part("starfield");
    ASSERT_TRUE(part.init(demoScript["demoparts"]["starfield"]));
    expectSampling(part.scene.texSprite, trilinearClamped, "texSprite");
    expectSampling(part.scene.fbSrc->getLocalTexture("color"), trilinearClamped, "fbSrc color");
    expectSampling(part.scene.fbTonemapped->getLocalTexture("color"), trilinearClamped,
                   "fbTonemapped color");
    // These are the GL's initial values for a new texture object, so the depth attachment is
    // expected to be left untouched.
    expectSampling(part.scene.fbSrc->getLocalTexture("depth"),
                   {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT}, "fbSrc depth");
    rootGroup.deleteGroup("starfield");
}

TEST_F(PartInitTest, FreedirImageMirrorsAndItsFramebuffersClamp) {
    part_freedir part("freedir");
    ASSERT_TRUE(part.init(demoScript["demoparts"]["freedir"]));
    expectSampling(part.texture,
                   {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT},
                   "texture");
    expectSampling(part.fbSrc->getLocalTexture("color"), trilinearClamped, "fbSrc color");
    expectSampling(part.fbSrc->getLocalTexture("depthStencil"), trilinearClamped,
                   "fbSrc depthStencil");
    expectSampling(part.fbDst->getLocalTexture("color"), trilinearClamped, "fbDst color");
    rootGroup.deleteGroup("freedir");
}

TEST_F(PartInitTest, FreedirWithoutMainFragCompilesItsDefaultFragmentSource) {
    // A copy, so erasing "mainFrag" leaves the shared script as later tests read it.
    nlohmann::json section = demoScript["demoparts"]["freedir"];
    section.erase("mainFrag");
    {
        // Scoped so this part goes, with its group deleted, before a second part of the same name
        // is made.
        part_freedir part("freedir");
        ASSERT_TRUE(part.init(section));
        // The chain's copy shader shows the image through the tail.
        std::vector<unsigned char> pixels = frame(part, 17.2);
        int lit = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 24;
        // With 64x36 = 2304 pixels, more than 1152 must have an RGB sum above 24.
        EXPECT_GT(lit, width * height / 2);
        rootGroup.deleteGroup("freedir");
    }
    part_freedir part("freedir");
    // With "mainFrag" erased, init compiles this source, so its error surfaces as ShaderException.
    part.defaultFragmentSource = "#version 450 core\nthis does not compile\n";
    EXPECT_THROW(part.init(section), ShaderException);
    rootGroup.deleteGroup("freedir");
}

} // namespace
