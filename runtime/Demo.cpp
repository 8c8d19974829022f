#include "runtime/Demo.h"

#include "gl/DefaultFramebuffer.h"
#include "gl/Framebuffer.h"
#include "gl/PostfxStage.h"
#include "gl/Renderbuffer.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Shader.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture2D.h"
#include "nodes/PostfxChain.h"
#include "platform/display/DisplayLoss.h"
#include "runtime/BASSPlayer.h"
#include "runtime/DemoScript.h"
#include "runtime/DemoWindow.h"
#include "runtime/GlfwError.h"
#include "runtime/ImguiContext.h"
#include "runtime/ImmediateQuit.h"
#include "runtime/KeyLatch.h"
#include "runtime/QuitRequests.h"
#include "runtime/RocketCallbacks.h"
#include "runtime/Timeline.h"
#include "runtime/Timer.h"
#include "runtime/VideoExporter.h"
#include "runtime/sync/Rocket.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace {

// The fixed-step clock divides by the frame rate: refuse what cannot be a rate.
unsigned readTargetFps() {
    double fps = demoScript["videoExport"]["targetFPS"].get<double>();
    if (!(fps >= 1.0) || fps > 100000.0)
        throw std::runtime_error("\"videoExport\".\"targetFPS\" must be a positive frame rate");
    return static_cast<unsigned>(fps);
}

} // namespace

Demo::Demo() = default;

Demo::~Demo() {
    // GL objects go while their context still exists: without one the GL loader aborts.
    if (demoWindow.getHandle()) {
        demoWindow.makeCurrent();
        // An export that a failure left open still has frames in GL buffers of this context.
        videoExporter.close();
        videoExporter.setQuitCheck({});
        quitRequests.reset();
        deleteParts();
        rootGroup.deleteEverything();
    }
    imguiContext.shutdown();
    demoWindow.destroy();
    delete syncRocket;
    syncRocket = nullptr;
    deleteParts();
}

int Demo::run(int argc, char** argv) {
    try {
        loadScript(argc >= 2 ? argv[1] : "script.json");
        if (!init())
            return stoppedByQuit ? 0 : 1;
        if (!initParts())
            return 1;
        demoTimer.setTime(0.0);
        demoTimer.play();
        if (soundEnabled && !demoWindow.isVideoExport())
            musicPlayer.play();
        frameLoop();
        if (demoWindow.isVideoExport()) {
            // Rendering is over and the encoder finishes the video: the quit request after the
            // one that ended the loop, if any did, gives it up.
            exportGiveUpAt = quitRequests->count() == 0 ? 1 : 2;
            if (videoExporter.hasFrames() && !videoExporter.encoderFailed())
                announceEncoderWait();
            videoExporter.close();
            if (!videoExporter.completed()) {
                // The line below is the answer: a later quit signal adds none.
                ImmediateQuit::settle(1);
                std::cerr << "error: " << videoExporter.report() << std::endl;
                return 1;
            }
        }
        return 0;
    } catch (const std::exception& e) {
        ImmediateQuit::settle(1);
        std::cerr << "exception! " << e.what() << "\n";
        return 1;
    }
}

bool Demo::init() {
    std::cout << "load timeline..." << std::endl;
    bool prodMode = demoScript["prodMode"].get<bool>();
    double duration = demoScript["duration"].get<double>();
    demoTimeline.init(&demoTimer, duration, prodMode, TimelinePlaying);

    std::cout << "load rocket..." << std::endl;
    auto& rocket = demoScript["rocket"];
    float rpb = rocket["rpb"].get<float>();
    float bpm = rocket["bpm"].get<float>();
    syncRocket = new sync::Rocket(bpm, rpb, &rocketCallbacks);
    if (!rocket["remote"].get<bool>()) {
        syncRocket->reset(rocket["tracksPath"].get<std::string>().c_str());
    } else {
        std::string server = rocket["remoteServer"].get<std::string>();
        syncRocket->connect(rocket["tracksPath"].get<std::string>().c_str(), server.c_str());
    }

    std::cout << "load bass.dll.." << std::flush;
    soundEnabled = musicPlayer.init();
    std::cout << std::endl;

    std::cout << "get resolution stuff..." << std::endl;
    auto& window = demoScript["window"];
    int height = window["height"].get<int>();
    int width = window["width"].get<int>();
    bool windowed = window["windowed"].get<bool>();
    bool vsync = window["vsync"].get<bool>();
    bool doExport = demoScript["videoExport"]["doExport"].get<bool>();
    autostart = window["autostart"].get<bool>();
    double aspectX = window["aspect_x"].get<double>();
    double aspectY = window["aspect_y"].get<double>();
    double aspect = aspectX / aspectY;

    std::cout << "init glfw..." << std::endl;
    installGlfwErrorOutput();
    // The failure line tells GLFW's reason; its error line is held back, so it is told once.
    if (GlfwErrorHold hold; !glfwInit()) {
        std::cerr << "error: GLFW cannot be initialised" << glfwFailureReason() << "\n";
        return false;
    }
    // From here a lost display ends the run through displayLost, not through Xlib's exit.
    platform::onDisplayLost([](const char* display) { demo.displayLost(display); });
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);

    std::cout << "init setup (this may take a while)..." << std::flush;
    if (!demoWindow.setup(aspect, autostart, glm::ivec2(width, height), windowed, vsync, doExport,
                          1.0f)) {
        // A quit signal at the dialog is the viewer's choice, not a failed start.
        stoppedByQuit = QuitRequests::counted() != 0;
        return false;
    }
    std::cout << std::endl;

    std::cout << "open window..." << std::endl;
    std::string caption = window["caption"].get<std::string>();
    if (GlfwErrorHold hold; demoWindow.open(caption.c_str())) {
        std::cerr << "error: the window cannot be opened" << glfwFailureReason() << "\n";
        glfwTerminate();
        return false;
    }
    glfwMakeContextCurrent(demoWindow.getHandle());
    // libepoxy resolves every entry point itself; what remains is the version check.
    if (epoxy_gl_version() < 45)
        std::fprintf(stderr, "warning: the context gives OpenGL %d.%d, not 4.5\n",
                     epoxy_gl_version() / 10, epoxy_gl_version() % 10);
    imguiContext.init(demoWindow.getHandle(), 0x400);
    // ESC that a debug-interface text field takes (it leaves the field) is no quit request while
    // the frame loop turns, except in production mode; once it has ended, no field takes keys.
    quitRequests = std::make_unique<QuitRequests>(demoWindow.getHandle(), [this] {
        return !looping || demoTimeline.isProdMode() || !imguiContext.isTypingText();
    });

    if (soundEnabled) {
        std::cout << "load music file..." << std::flush;
        bool loaded = false;
        try {
            std::string music = demoScript["music"].get<std::string>();
            loaded = musicPlayer.load(music, demoWindow.isVideoExport());
        } catch (const std::exception& e) {
            std::cout << "exception!" << e.what() << std::endl;
        }
        if (!loaded) {
            std::cout << "failed, force nosound" << std::endl;
            soundEnabled = false;
        }
    }

    unsigned targetFps = readTargetFps();
    demoTimer.init(&musicPlayer, static_cast<int>(targetFps));
    if (soundEnabled)
        demoTimer.setMode(TimerModeMusic);

    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    printGlLimits();

    fbDefault = new DefaultFramebuffer("fbDefault");
    fbDefault->create(0);
    fbDefault->bind(GL_FRAMEBUFFER);
    initDynamicResolutionTarget();

    std::cout << "init common stuff..." << std::endl;
    initTextRenderers();
    postfxChain.init();

    if (demoWindow.isVideoExport()) {
        int sampleRate = musicPlayer.getSampleRate();
        if (sampleRate == 0)
            sampleRate = 44100;
        auto& exportSection = demoScript["videoExport"];
        std::string outFile = exportSection["outFile"].get<std::string>();
        std::string params = exportSection["params"].get<std::string>();
        std::string execPath = exportSection["execPath"].get<std::string>();
        glm::ivec2 size = demoWindow.getViewportSize();
        // While the exporter waits for the encoder the frame loop stands still: the window's
        // events are read here. A request before the first frame ends the export unmade.
        videoExporter.setQuitCheck([this] {
            const int requests = quitRequests->poll();
            if (requests >= exportGiveUpAt)
                return VideoExporter::Quit::GiveUp;
            if (requests == 0)
                return VideoExporter::Quit::None;
            if (videoExporter.hasFrames())
                announceEncoderWait();
            return VideoExporter::Quit::Finish;
        });
        // Rendering a whole show into no file would end as if it had been exported.
        if (!videoExporter.open(execPath.c_str(), params.c_str(), outFile.c_str(), true, size.x,
                                size.y, static_cast<int>(targetFps), sampleRate)) {
            ImmediateQuit::settle(1);
            std::cerr << "error: " << videoExporter.report() << std::endl;
            return false;
        }
        demoTimer.setMode(TimerModeFixedStep);
    }
    return true;
}

void Demo::displayLost(const char* display) {
    std::string line = "error: the display";
    if (display && *display)
        line += std::string(" \"") + display + "\"";
    line += " was lost";
    if (demoWindow.isVideoExport()) {
        // Quit signals are still read; the window's events no longer can be. The frames the
        // writer has are finished, unless a request comes after the loss.
        const int requestsBefore = QuitRequests::counted();
        videoExporter.setQuitCheck([requestsBefore] {
            return QuitRequests::counted() > requestsBefore ? VideoExporter::Quit::GiveUp
                                                            : VideoExporter::Quit::Finish;
        });
        videoExporter.closeWithoutContext();
        if (videoExporter.completed())
            line += ": the video \"" + demoScript["videoExport"]["outFile"].get<std::string>() +
                    "\" was finished with the frames rendered before";
        else if (const std::string report = videoExporter.report(); !report.empty())
            line += "; " + report;
    }
    // The end skips teardown, where the shaders' pending saves would be written.
    Shader::saveAllPending();
    ImmediateQuit::settle(1);
    std::cerr << line << std::endl;
    std::cout << std::flush;
    std::_Exit(1);
}

void Demo::printGlLimits() {
    GLint count[3] = {}, size[3] = {}, invocations = 0;
    for (GLuint i = 0; i < 3; ++i) {
        glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, i, &count[i]);
        glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_SIZE, i, &size[i]);
    }
    glGetIntegerv(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, &invocations);
    std::printf("max global (total) work group counts x:%i y:%i z:%i\n", count[0], count[1],
                count[2]);
    std::printf("max global (total) work group size x:%i y:%i z:%i, total: %i\n", size[0], size[1],
                size[2], invocations);
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("gl version: %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::fflush(stdout);
}

void Demo::initDynamicResolutionTarget() {
    dynamicResolutionTarget = rootGroup.newPostfxStage("dynamicResolutionRenderTarget");
    dynamicResolutionTarget->create();
    dynamicResolutionTarget->initGeometry();
    dynamicResolutionTarget->loadShaders(
        demoScript["dynamicResoultion"]["fragmentShader"].get<std::string>());

    Framebuffer& fb = dynamicResolutionTarget->getFramebuffer();
    glm::ivec2 size = demoWindow.getViewportSize();
    fb.create(0);
    auto* color = static_cast<Texture2D*>(fb.newLocalTexture("color", GL_TEXTURE_2D));
    Renderbuffer* depthStencil = fb.newLocalRenderbuffer("depthStencil");
    color->create(0);
    depthStencil->create(0);
    color->setParameter(GL_TEXTURE_MIN_FILTER, GLint(GL_LINEAR));
    color->setParameter(GL_TEXTURE_MAG_FILTER, GLint(GL_LINEAR));
    color->setParameter(GL_TEXTURE_WRAP_S, GLint(GL_CLAMP_TO_EDGE));
    color->setParameter(GL_TEXTURE_WRAP_T, GLint(GL_CLAMP_TO_EDGE));
    color->storage(1, GL_RGBA8, size.x, size.y);
    depthStencil->storage(1, GL_DEPTH24_STENCIL8, size.x, size.y);
    fb.attach(GL_COLOR_ATTACHMENT0, color, 0);
    fb.attach(GL_DEPTH_STENCIL_ATTACHMENT, depthStencil, 0);
}

void Demo::announceEncoderWait() {
    if (encoderWaitAnnounced)
        return;
    encoderWaitAnnounced = true;
    std::cout << "waiting for the encoder to finish \""
              << demoScript["videoExport"]["outFile"].get<std::string>() << "\" (ESC or Ctrl+C "
              << (quitRequests->count() > 0 ? "again " : "") << "gives it up)" << std::endl;
}

bool Demo::requestRedraw() {
    redraw = true;
    return true;
}

void Demo::frameLoop() {
    GLFWwindow* window = demoWindow.getHandle();
    double lastFrameTime = 0.0;
    // Read from key events, not sampled once a turn: a tap between two turns still counts, as
    // ESC does among the quit requests.
    KeyLatch keys(window, {GLFW_KEY_F10, GLFW_KEY_F11});
    looping = true;
    struct EndLoop {
        bool& looping;
        ~EndLoop() { looping = false; }
    } endLoop{looping};
    // In production mode the turn in which the timeline stopped at the duration is the last:
    // the fixed-step clock held there rounds down and might never reach the duration again.
    bool reachedEnd = false;
    debugView = false;

    for (;;) {
        if (quitRequests->count() > 0)
            break;
        // A video that can no longer be whole is not worth another frame.
        if (demoWindow.isVideoExport() && videoExporter.encoderFailed())
            break;
        if (demoTimeline.isProdMode() &&
            (lastFrameTime >= demoTimeline.getDuration() || reachedEnd))
            break;

        imguiContext.newFrame();
        demoTimeline.update();
        // The timeline held the clock at the duration: this turn shows nothing new.
        if (demoTimeline.isProdMode() && demoTimeline.getState() == TimelineStopped &&
            demoTimeline.getTime() >= demoTimeline.getDuration())
            reachedEnd = true;

        // The scene always goes to the target, which has the start-up size of the parts' and
        // the chain's framebuffers: drawn into a smaller window, the chain's last pass would
        // sample mip levels that no pass draws. A turn that draws nothing keeps the last picture
        // in it for the resolve.
        dynamicResolutionTarget->bind(GL_FRAMEBUFFER);
        glm::ivec4 rect = demoWindow.getRect();
        glViewport(0, 0, rect.z, rect.w);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        if (demoTimeline.getState() == TimelinePlaying)
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glm::ivec2 renderSize = demoWindow.getRenderSize();
        glViewport(0, 0, renderSize.x, renderSize.y);

        syncRocket->update(demoTimer.getTime());
        lastFrameTime = demoTimer.getTime();

        // The turn's debug windows reach the screen only while the debug view is on, and never
        // in production mode; otherwise they are built aside, unseen and without input. The
        // effector builds the parts' and the chain's windows, so while they are on screen it
        // runs on a stopped timeline too, as with "still".
        const bool showDebug = debugView && !demoTimeline.isProdMode();
        if (demoTimeline.getState() == TimelinePlaying || redraw || demoTimeline.isStill() ||
            showDebug) {
            if (!showDebug)
                imguiContext.beginHidden();
            renderEffector(lastFrameTime);
            if (!showDebug)
                imguiContext.endHidden();
            redraw = false;
        }

        // Every turn, drawn or not: the window's buffer holds nothing from earlier turns, and
        // the debug windows go over the picture, not over what the swap left.
        resolveDynamicResolution();

        // A stopped timeline draws nothing new: the next turn redraws the picture so that the
        // windows just hidden leave nothing behind.
        if (keys.takePress(GLFW_KEY_F11)) {
            debugView = !debugView;
            redraw = true;
        }
        if (keys.takePress(GLFW_KEY_F10) || glfwGetKey(window, GLFW_KEY_F10))
            rootGroup.setViewOpen(true);
        if (debugView) {
            if (demoTimeline.isProdMode())
                imguiContext.beginHidden();
            rootGroup.view(true);
            if (demoTimeline.isProdMode())
                imguiContext.endHidden();
            if (demoWindow.getSettings().windowed)
                glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
        }
        // Also while the shader editors are hidden: a compiled change reaches its file in the
        // next period; one still pending at the end is written as the shaders go (teardown).
        Shader::autoSave();

        if (!demoTimeline.isProdMode())
            demoTimeline.drawWindow();
        imguiContext.render();
        glfwSwapBuffers(window);
        glfwPollEvents();
        std::this_thread::yield();

        demoTimeline.endFrame();
        demoTimer.tick();

        if (demoWindow.isVideoExport() && !reachedEnd) {
            IFramebuffer* previous = currentFramebuffer;
            dynamicResolutionTarget->bind(GL_READ_FRAMEBUFFER);
            videoExporter.writeFrame(&musicPlayer);
            if (previous)
                previous->bind(GL_READ_FRAMEBUFFER);
        }
    }
}

void Demo::resolveDynamicResolution() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glm::ivec4 viewport = demoWindow.getViewport();
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    auto* color =
        static_cast<Texture*>(dynamicResolutionTarget->getFramebuffer().getLocalTexture("color"));
    color->bind(0);
    ShaderProgram& program = dynamicResolutionTarget->getProgram();
    program.use();
    program.setUniform("t_texture0", 0);
    // Every pass binds the target at its full size, so the picture covers all of it.
    program.setUniform("g_viewportScale", glm::vec2(1.0f));
    dynamicResolutionTarget->draw(true);
}
