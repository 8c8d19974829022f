#pragma once

#include <map>
#include <memory>
#include <string>

class Part;
class PostfxStage;
class QuitRequests;

// The one object that drives a run: script, start-up, the parts registry, the frame loop and
// teardown.
class Demo {
public:
    Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;
    // Shuts down the debug interface, destroys the window and deletes the sync client and the
    // parts.
    ~Demo();

    // Loads the script, starts up, builds the parts and runs the frame loop; the exit code.
    int run(int argc, char** argv);
    // The start-up sequence; false stops the run.
    bool init();

    // Reads the demo script into `demoScript` and remembers its path in `scriptPath`.
    bool loadScript(std::string path);
    // Writes `demoScript` back to `scriptPath` (replaced first by a non-empty path).
    bool saveScript(std::string path);

    // Asks for one more drawn frame while the timeline is stopped.
    bool requestRedraw();
    // Whether a redraw was asked for and the effector has not run since.
    bool isRedrawRequested() const { return redraw; }

    // Creates the shared text renderers "textSans" and "textPixel".
    bool initTextRenderers();
    // Builds and initialises the parts; false when one failed.
    bool initParts();
    // Draws one frame of content: chain, the part "main#part" selects, chain again.
    bool renderEffector(double time);
    // The end of the run when the X display has gone, from the thread that found it: the video
    // being exported is finished with the frames that need no GL any more (or ended), pending
    // shader saves are written, one line says what became of it, and the exit code is 1. No
    // teardown: it would use the window and the context.
    [[noreturn]] void displayLost(const char* display);

private:
    // Frame loop: one turn per displayed frame until an exit test holds.
    void frameLoop();
    // Says once, on the terminal, that the encoder is being waited for and how to give it up.
    void announceEncoderWait();
    void printGlLimits();
    // "dynamicResolutionRenderTarget": a colour texture and depth-stencil at the viewport size.
    void initDynamicResolutionTarget();
    // Draws the target's colour into the window's letterbox viewport.
    void resolveDynamicResolution();
    // Deletes every registered part.
    void deleteParts();

    // ESC, the window's close request and the quit signals, from the window's opening on.
    std::unique_ptr<QuitRequests> quitRequests;
    // The frame loop turns: ESC that a debug-interface text field takes does not count.
    bool looping = false;
    // The quit requests at which an export is given up: the first ends rendering and lets the
    // encoder finish the video, the next gives it up.
    int exportGiveUpAt = 2;
    bool encoderWaitAnnounced = false;

    bool soundEnabled = false;
    // Start-up ended because a quit was asked for at the setup dialog.
    bool stoppedByQuit = false;
    bool autostart = false;
    bool debugView = false;
    bool redraw = false;
    std::map<std::string, Part*> parts;
    // Effector: the part index and whether the "force" box holds it.
    int effectorPart = 0;
    bool effectorForce = false;
    // "dynamicResolutionRenderTarget", owned by rootGroup.
    PostfxStage* dynamicResolutionTarget = nullptr;
};

extern Demo demo;
