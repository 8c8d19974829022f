#pragma once

#include "runtime/KeyLatch.h"

#include <functional>

struct GLFWwindow;

// The viewer's requests to quit, counted: SIGINT, SIGTERM and SIGHUP, the window's close request
// and ESC at the window. The frame loop ends at the first; a video export still being finished is
// given up at the next. While one watches a window, it is the one source of these for the frame
// loop and the exporter alike.
class QuitRequests {
public:
    // Watches `window`: each press of ESC that `escapeCounts`, asked at the moment of the press,
    // lets through, and each close request.
    QuitRequests(GLFWwindow* window, std::function<bool()> escapeCounts);
    ~QuitRequests();
    QuitRequests(const QuitRequests&) = delete;
    QuitRequests& operator=(const QuitRequests&) = delete;

    // One request more; the requests so far, this one included. Safe in a signal handler.
    static int add();
    // The requests so far, without looking at any window.
    static int counted();

    // The requests so far. A close request of the window is taken as one, after which the
    // window may ask again.
    int count();
    // The same after reading the window's events, for waits in which the frame loop stands
    // still.
    int poll();

private:
    GLFWwindow* window;
    KeyLatch escape;
};
