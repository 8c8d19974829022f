// Local-texture bookkeeping needs no GL context: objects without a GL name are never deleted.
#include "gl/DefaultFramebuffer.h"
#include "gl/Framebuffer.h"
#include "gl/Renderbuffer.h"
#include "gl/Texture1D.h"
#include "gl/Texture2D.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Runs the call and returns the text it threw, or "" when it did not throw.
std::string thrown(const std::function<void()>& call) {
    // Only std::runtime_error is caught; any other exception still reaches the test.
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

} // namespace

// Only GL_TEXTURE_1D gives a Texture1D; every other type listed, proxy, rectangle, 1D-array and
// multisample included, gives a Texture2D with target GL_TEXTURE_2D.
TEST(Framebuffer, NewLocalTextureMakesTheClassOfTheType) {
    struct Case {
        GLenum type;
        bool is1D;
    };
    const Case cases[] = {
        {GL_TEXTURE_1D, true},
        {GL_TEXTURE_2D, false},
        {GL_PROXY_TEXTURE_2D, false},
        {GL_TEXTURE_RECTANGLE, false},
        {GL_PROXY_TEXTURE_RECTANGLE, false},
        {GL_PROXY_TEXTURE_CUBE_MAP, false},
        {GL_TEXTURE_1D_ARRAY, false},
        {GL_PROXY_TEXTURE_1D_ARRAY, false},
        {GL_TEXTURE_2D_MULTISAMPLE, false},
    };
    Framebuffer fb("fb");
    int n = 0;
    for (const auto& c : cases) {
        std::string name = "t";
        name += std::to_string(n++);
        Texture* t = fb.newLocalTexture(name.c_str(), c.type);
        ASSERT_NE(t, nullptr);
        // No create has run, so the texture holds no GL name yet.
        EXPECT_EQ(t->getHandle(), 0u);
        EXPECT_STREQ(t->getName(), name.c_str());
        EXPECT_EQ(fb.getLocalTexture(name.c_str()), t);
        if (c.is1D) {
            EXPECT_NE(dynamic_cast<Texture1D*>(t), nullptr);
            EXPECT_EQ(t->getTarget(), static_cast<GLenum>(GL_TEXTURE_1D));
        } else {
            EXPECT_NE(dynamic_cast<Texture2D*>(t), nullptr) << c.type;
            EXPECT_EQ(t->getTarget(), static_cast<GLenum>(GL_TEXTURE_2D)) << c.type;
        }
    }
    EXPECT_EQ(fb.getLocalTextures().size(), std::size(cases));
}

TEST(Framebuffer, LocalTextureErrorsNameTheFramebufferAndTheObject) {
    Framebuffer fb("fbSrc");
    fb.newLocalTexture("color", GL_TEXTURE_2D);
    Renderbuffer* depth = fb.newLocalRenderbuffer("depth");
    // A null entry, so deleteLocalTexture can reach its nullptr case.
    fb.getLocalTextures()["hole"] = nullptr;

    struct Case {
        std::function<void()> call;
        const char* text;
    };
    // Textures and renderbuffers share one name space: "depth" blocks a new texture and "color" a
    // new renderbuffer. The unknown type appears in the text as its decimal value.
    const Case cases[] = {
        {[&] { fb.newLocalTexture("color", GL_TEXTURE_2D); },
         "Framebuffer::newLocalTexture(): fbSrc: texture \"color\" already exist!"},
        {[&] { fb.newLocalTexture("depth", GL_TEXTURE_2D); },
         "Framebuffer::newLocalTexture(): fbSrc: texture \"depth\" already exist!"},
        {[&] { fb.newLocalTexture("vol", GL_TEXTURE_3D); },
         "Framebuffer::newLocalTexture(): fbSrc: attempt to create texture \"vol\" with unknown "
         "type: 32879"},
        {[&] { fb.newLocalRenderbuffer("color"); },
         "Framebuffer::newLocalRenderbuffer(): fbSrc: renderbuffer \"color\" already exist!"},
        {[&] { fb.getLocalTexture("none"); },
         "Framebuffer::getLocalTexture(): fbSrc: texture \"none\" doesn't exist!"},
        {[&] { fb.getLocalTexture("depth"); },
         "Framebuffer::getLocalTexture(): fbSrc: texture \"depth\" is a renderbuffer!"},
        {[&] { fb.getLocalRenderbuffer("none"); },
         "Framebuffer::getLocalRenderbuffer(): fbSrc: renderbuffer \"none\" doesn't exist!"},
        {[&] { fb.getLocalRenderbuffer("color"); },
         "Framebuffer::getLocalRenderbuffer(): fbSrc: renderbuffer \"color\" is a texture!"},
        {[&] { fb.deleteLocalTexture("none"); },
         "Framebuffer::deleteLocalTexture(): fbSrc: texture \"none\" doesn't exist!"},
        {[&] { fb.deleteLocalTexture("hole"); },
         "Framebuffer::deleteLocalTexture(): fbSrc: texture \"hole\" is nullptr!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thrown(c.call), c.text);
    }
    // Nothing was changed by the failed calls.
    EXPECT_EQ(fb.getLocalTextures().size(), 3u);
    EXPECT_EQ(fb.getLocalRenderbuffer("depth"), depth);
    EXPECT_EQ(depth->getTarget(), static_cast<GLenum>(GL_RENDERBUFFER));
}

TEST(Framebuffer, DeleteLocalTextureDropsItsAttachmentRecords) {
    Framebuffer fb("fb");
    Texture* color = fb.newLocalTexture("color", GL_TEXTURE_2D);
    Texture* other = fb.newLocalTexture("other", GL_TEXTURE_2D);
    // Records as attach leaves them; the same texture may sit at two points.
    fb.getAttachments()[GL_COLOR_ATTACHMENT0] = color;
    fb.getAttachments()[GL_COLOR_ATTACHMENT3] = color;
    fb.getAttachments()[GL_COLOR_ATTACHMENT1] = other;

    fb.deleteLocalTexture("color");
    EXPECT_EQ(fb.getLocalTextures().count("color"), 0u);
    // Both records of the deleted texture go, and the one for the other texture stays.
    ASSERT_EQ(fb.getAttachments().size(), 1u);
    EXPECT_EQ(fb.getAttachments().at(GL_COLOR_ATTACHMENT1), other);
    EXPECT_EQ(thrown([&] { fb.getLocalTexture("color"); }),
              "Framebuffer::getLocalTexture(): fb: texture \"color\" doesn't exist!");
    // The name is free again.
    EXPECT_NE(fb.newLocalRenderbuffer("color"), nullptr);
}

// DefaultFramebuffer has no GL object of its own: create succeeds with handle 0, and every call
// that would change attachments, draw buffers or blit returns false. checkStatus gives 0, and
// without a context it is not bound.
TEST(Framebuffer, DefaultFramebufferKeepsTheInterfaceAnswers) {
    DefaultFramebuffer fb("fbDefault");
    EXPECT_TRUE(fb.create(0));
    EXPECT_EQ(fb.getHandle(), 0u);
    EXPECT_STREQ(fb.getName(), "fbDefault");
    EXPECT_FALSE(fb.show());
    EXPECT_FALSE(fb.attach(GL_COLOR_ATTACHMENT0, nullptr, 0));
    EXPECT_FALSE(fb.attachLayer(GL_COLOR_ATTACHMENT0, nullptr, 0, 0));
    EXPECT_FALSE(fb.detach(GL_COLOR_ATTACHMENT0));
    EXPECT_EQ(fb.checkStatus(GL_FRAMEBUFFER), 0u);
    EXPECT_FALSE(fb.blit(0, {0, 0, 1, 1}, {0, 0, 1, 1}, GL_COLOR_BUFFER_BIT, GL_NEAREST));
    EXPECT_FALSE(fb.setDrawBuffers({GL_BACK_LEFT}));
    EXPECT_FALSE(fb.setAllDrawBuffers());
    EXPECT_FALSE(fb.isBound());
}
