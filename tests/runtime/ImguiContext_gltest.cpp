#include "runtime/ImguiContext.h"
#include "tests/runtime/ImguiWindowTest.h"

#include "gl/Renderbuffer.h"
#include "gl/Texture2D.h"
#include "gl/Texture3D.h"
#include "runtime/Timeline.h"
#include "runtime/Timer.h"
#include "tests/support/GlContext.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// The compiled OpenGL3 backend inside libimgui.a; a weak reference does not pull it in, so it
// resolves to null unless something else linked that archive member beside ours.
extern "C" int imgl3wInit(void) __attribute__((weak));

namespace {

// A debug-interface context on a hidden window of its own, current for each test.
class ImguiContextTest : public testsupport::ImguiWindowTest {
protected:
    // One frame with a borderless window at the top-left corner holding `images` side by side,
    // each 64 pixels square; the framebuffer is cleared to `clear` first.
    void drawImages(const std::vector<ImTextureID>& images, glm::vec4 clear = {1, 0, 0, 1}) {
        // Two frames: a window new to ImGui may stay hidden on its first one.
        for (int frame = 0; frame < 2; ++frame) {
            ui.newFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(float(windowWidth) * 2, 64));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
            ImGui::Begin("images", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            for (size_t i = 0; i < images.size(); ++i) {
                if (i > 0)
                    ImGui::SameLine();
                ImGui::Image(images[i], ImVec2(64, 64));
            }
            ImGui::End();
            ImGui::PopStyleVar(3);
            glClearColor(clear.r, clear.g, clear.b, clear.a);
            glClear(GL_COLOR_BUFFER_BIT);
            ui.render();
        }
    }

    // Pixel at x pixels from the left, y pixels from the top of the window.
    static testsupport::Rgba pixelFromTop(int x, int y) {
        return testsupport::readPixel(x, windowHeight - 1 - y);
    }
};

std::unique_ptr<Texture2D> solidTexture(const char* name, std::vector<unsigned char> texels,
                                        int width) {
    auto texture = std::make_unique<Texture2D>(name);
    texture->create(0);
    texture->storage(1, GL_RGBA8, width, 1);
    texture->setParameter(GL_TEXTURE_MIN_FILTER, GLint(GL_LINEAR));
    texture->setParameter(GL_TEXTURE_MAG_FILTER, GLint(GL_LINEAR));
    texture->setParameter(GL_TEXTURE_WRAP_S, GLint(GL_CLAMP_TO_EDGE));
    texture->subImage(0, 0, 0, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texture;
}

TEST_F(ImguiContextTest, OurRendererIsTheOneLinked) {
    // Through a pointer: a reference to a function is assumed non-null and folded.
    int (*archiveBackend)(void) = &imgl3wInit;
    EXPECT_EQ(archiveBackend, nullptr) << "libimgui.a's imgui_impl_opengl3.o was linked";
    EXPECT_STREQ(ImGui::GetIO().BackendRendererName, "imgui_impl_opengl3");
    EXPECT_TRUE(ImGui::GetIO().BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset);
}

TEST_F(ImguiContextTest, FirstFrameMakesFontTextureAndShutdownForgetsIt) {
    EXPECT_TRUE(ui.isInitialised());
    ui.newFrame();
    auto* font = static_cast<BaseTexture*>(ImGui::GetIO().Fonts->TexID);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->getName(), "imgui::FontTexture");
    EXPECT_EQ(font->getTarget(), GLenum(GL_TEXTURE_2D));
    int w = 0, h = 0;
    unsigned char* pixels = nullptr;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    EXPECT_EQ(font->getSize(), glm::ivec3(w, h, 1));
    EXPECT_TRUE(glIsTexture(font->getHandle()));
    GLuint handle = font->getHandle();

    ImGui::Text("hello");
    ui.render();
    ui.shutdown();
    EXPECT_FALSE(ui.isInitialised());
    EXPECT_FALSE(glIsTexture(handle));
    ui.shutdown(); // a second shutdown does nothing
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ImguiContextTest, TimeGoingBackAndRepeatedNewFrameDoNotAbort) {
    glfwSetTime(100.0);
    ui.newFrame();
    ImGui::Begin("dropped");
    ImGui::Text("built in the first frame of the turn");
    ImGui::End();
    glfwSetTime(5.0); // the timeline moved back
    ui.newFrame();    // a second frame in the same turn, with a negative clock step
    EXPECT_GT(ImGui::GetIO().DeltaTime, 0.0f);
    ui.render();
    // The second frame replaced the first: its window is not drawn.
    EXPECT_EQ(ImGui::GetDrawData()->TotalVtxCount, 0);

    ui.newFrame();
    EXPECT_GT(ImGui::GetIO().DeltaTime, 0.0f);
    ImGui::Text("kept");
    ui.render();
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
}

TEST_F(ImguiContextTest, FramesTakeTheRealTimeWhileTheTimelineIsStopped) {
    // A stopped timeline sets GLFW's time back to its own on every turn.
    Timer timer;
    timer.init(nullptr, 60);
    timer.setMode(TimerModeFixedStep);
    timer.setTime(10.0);
    Timeline timeline;
    timeline.init(&timer, 100.0, false, TimelineStopped);
    ui.newFrame();
    ui.render();
    const double start = ImGui::GetTime();
    for (int turn = 0; turn < 5; ++turn) {
        timeline.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        ui.newFrame();
        EXPECT_GE(ImGui::GetIO().DeltaTime, 0.039f) << "turn " << turn;
        ui.render();
    }
    EXPECT_NEAR(glfwGetTime(), 10.0, 1.0);
    EXPECT_GE(ImGui::GetTime() - start, 0.199);

    // A scratch frame of the same turn keeps the interface's time.
    ui.newFrame();
    const double now = ImGui::GetTime();
    ui.beginHidden();
    EXPECT_DOUBLE_EQ(ImGui::GetTime(), now);
    ui.endHidden();
    ui.render();
}

TEST_F(ImguiContextTest, HiddenCursorStaysHiddenUntilShownAgain) {
    // Part loading hides the cursor of a windowed demo; frames must not bring it back.
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
    for (int frame = 0; frame < 2; ++frame) {
        ui.newFrame();
        ui.render();
        EXPECT_EQ(glfwGetInputMode(window, GLFW_CURSOR), GLFW_CURSOR_HIDDEN) << frame;
    }
    EXPECT_FALSE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);

    // The debug view shows it; later frames keep it shown.
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    ui.newFrame();
    ui.render();
    EXPECT_EQ(glfwGetInputMode(window, GLFW_CURSOR), GLFW_CURSOR_NORMAL);
}

TEST_F(ImguiContextTest, ImageShowsTextureWithGammaUnlessSrgb) {
    auto grey = solidTexture("grey", {128, 128, 128, 255}, 1);
    struct Case {
        bool srgb;
        int expected; // 0.5 shown as 0.5^(1/2.2) without the flag
    };
    for (const Case& c : {Case{false, 186}, Case{true, 128}}) {
        grey->getDisplaySettings().srgb = c.srgb;
        drawImages({grey.get()});
        testsupport::Rgba p = pixelFromTop(32, 32);
        EXPECT_NEAR(p.r, c.expected, 2) << "srgb " << c.srgb;
        EXPECT_NEAR(p.g, c.expected, 2) << "srgb " << c.srgb;
        EXPECT_EQ(p.a, 255);
        // Outside the image the clear colour stays.
        EXPECT_EQ(pixelFromTop(200, 120).r, 255);
        EXPECT_EQ(pixelFromTop(200, 120).g, 0);
    }
}

TEST_F(ImguiContextTest, PointFlagSamplesNearestAndNextImageFiltersAgain) {
    // Black and white texels, linear filtering of their own.
    auto edgeA = solidTexture("edgeA", {0, 0, 0, 255, 255, 255, 255, 255}, 2);
    auto edgeB = solidTexture("edgeB", {0, 0, 0, 255, 255, 255, 255, 255}, 2);
    for (Texture2D* t : {edgeA.get(), edgeB.get()})
        t->getDisplaySettings().srgb = true;
    edgeA->getDisplaySettings().point = true;
    drawImages({edgeA.get(), edgeB.get()});
    // 24 of 64 pixels in: a quarter of the way from the black texel's centre to the white one.
    EXPECT_EQ(pixelFromTop(24, 32).r, 0);
    EXPECT_NEAR(pixelFromTop(64 + 24, 32).r, 68, 6);
    EXPECT_EQ(pixelFromTop(64 + 40, 32).r, pixelFromTop(64 + 40, 32).g);
    EXPECT_GT(pixelFromTop(64 + 40, 32).r, 128);
    EXPECT_LT(pixelFromTop(64 + 40, 32).r, 255);
}

TEST_F(ImguiContextTest, NullRenderbufferAndOtherTargetsDrawUntextured) {
    auto white = solidTexture("white", {255, 255, 255, 255}, 1);
    Renderbuffer rb("rb");
    rb.create(0);
    rb.storage(1, GL_RGBA8, 4, 4);
    Texture3D volume(GL_TEXTURE_3D, "volume");
    volume.create(0);
    volume.storage(1, GL_RGBA8, 1, 1, 1);
    const unsigned char texel[4] = {255, 255, 255, 255};
    volume.subImage(0, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);

    // Each follows a white 2D image whose binding must not leak into it.
    drawImages({white.get(), nullptr, white.get(), &rb, white.get(), &volume}, {0, 0, 1, 1});
    EXPECT_EQ(pixelFromTop(32, 32).r, 255);
    for (int x : {64 + 32, 3 * 64 + 32}) {
        testsupport::Rgba p = pixelFromTop(x, 32);
        EXPECT_EQ(p.r, 0) << x;
        EXPECT_EQ(p.b, 0) << x; // drawn over the blue clear colour
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ImguiContextTest, RenderRestoresCallerState) {
    auto grey = solidTexture("grey", {128, 128, 128, 255}, 1);
    GLuint vao = 0;
    glCreateVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, grey->getHandle());
    glActiveTexture(GL_TEXTURE3);

    drawImages({grey.get()});

    GLint binding = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &binding);
    EXPECT_EQ(GLuint(binding), vao);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    glGetIntegerv(GL_ACTIVE_TEXTURE, &binding);
    EXPECT_EQ(binding, GL_TEXTURE3);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    EXPECT_EQ(GLuint(binding), grey->getHandle());
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], windowWidth);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(ImguiContextTest, UninitialisedHolderOnlyPollsEvents) {
    ImguiContext idle;
    idle.newFrame();
    idle.render();
    idle.shutdown();
    EXPECT_FALSE(idle.isInitialised());
    ui.makeCurrent();
}

} // namespace
