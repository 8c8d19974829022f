// The process-lifetime globals are all defined here, in construction order, so that they are
// built in that order before main and destroyed in reverse after it: musicPlayer,
// demoTimeline, demoTimer, rocketCallbacks, rootGroup, demoWindow, imguiContext, demoScript,
// scriptPath, videoExporter, postfxChain, demo.
#include "runtime/BASSPlayer.h"
#include "runtime/DemoWindow.h"
#include "runtime/Timer.h"
#include "runtime/VideoExporter.h"

BASSPlayer musicPlayer;
Timer demoTimer;
DemoWindow demoWindow;
VideoExporter videoExporter;
