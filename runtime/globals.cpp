// The process-lifetime globals are all defined here, in their construction order; they are
// destroyed in reverse order at exit, so the order decides what still exists when the window
// and its GL context are gone: musicPlayer, demoTimeline, demoTimer, rocketCallbacks,
// rootGroup, demoWindow, imguiContext, demoScript, scriptPath, videoExporter, postfxChain, demo.
#include "gl/ResourceManagerGroup.h"
#include "nodes/PostfxChain.h"
#include "runtime/BASSPlayer.h"
#include "runtime/Demo.h"
#include "runtime/DemoScript.h"
#include "runtime/DemoWindow.h"
#include "runtime/ImguiContext.h"
#include "runtime/RocketCallbacks.h"
#include "runtime/Timeline.h"
#include "runtime/Timer.h"
#include "runtime/VideoExporter.h"

BASSPlayer musicPlayer;
Timeline demoTimeline;
Timer demoTimer;
RocketContext rocketContext{&demoTimer, &demoTimeline, &musicPlayer};
RocketCallbacks rocketCallbacks{&rocketContext};
ResourceManagerGroup rootGroup("root");
DemoWindow demoWindow;
ImguiContext imguiContext;
nlohmann::json demoScript;
std::string scriptPath;
VideoExporter videoExporter;
PostfxChain postfxChain;
Demo demo;
