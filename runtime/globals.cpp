// The process-lifetime globals are all defined here, in their construction order; they are
// destroyed in reverse order at exit, so the order decides what still exists when the window
// and its GL context are gone: musicPlayer, demoTimeline, demoTimer, rocketCallbacks,
// rootGroup, demoWindow, imguiContext, demoScript, scriptPath, videoExporter, postfxChain, demo.
#include "gl/ResourceManagerGroup.h"
#include "nodes/PostfxChain.h"
#include "runtime/BASSPlayer.h"
#include "runtime/DemoScript.h"
#include "runtime/DemoWindow.h"
#include "runtime/Timer.h"
#include "runtime/VideoExporter.h"

BASSPlayer musicPlayer;
Timer demoTimer;
ResourceManagerGroup rootGroup("root");
DemoWindow demoWindow;
nlohmann::json demoScript;
std::string scriptPath;
VideoExporter videoExporter;
PostfxChain postfxChain;
