#pragma once

#include <glm/vec2.hpp>

class ITimer;

// Play state of the production: 0 stopped, 1 playing, 2 refresh (draw one frame, then stop).
enum TimelineState { TimelineStopped = 0, TimelinePlaying = 1, TimelineRefresh = 2 };

// The production's play state, duration and current frame time, moved by the frame loop, the
// timeline window and the play-state callbacks.
class Timeline {
public:
    bool init(ITimer* clock, double duration, bool prodMode, int state);
    // Once per frame, early: applies the state, reads the clock and holds it at the duration.
    // Throws std::runtime_error "unknown timeline state!" for a state outside TimelineState.
    bool update();
    // Once per frame, late: the state becomes the after-frame state.
    bool endFrame();
    bool setState(int state);
    // A seek while stopped: one more frame is drawn at the new time. Asked while that frame is
    // drawn (the refresh counts as playing for its turn), the turn after it draws again, so the
    // last seek is what stays on screen. A playing timeline draws anyway.
    void requestRefresh();
    int getState() const { return state; }
    // Whether this turn's picture is one of playback: false while stopped and for the picture a
    // refresh draws.
    bool isRunning() const {
        return state == TimelinePlaying && afterFrameState == TimelinePlaying;
    }
    double getDuration() const { return duration; }
    double getTime() const { return time; }
    bool isProdMode() const { return prodMode; }
    bool isStill() const { return still; }
    bool isWindowOpen() const { return windowOpen; }
    void setWindowOpen(bool open) { windowOpen = open; }
    // Builds the "timeline" window; returns false.
    bool drawWindow();
    // A new duration typed into the window: only a finite value of 0 or more is taken, stored
    // in the demo script and saved. Returns whether it was taken.
    bool applyDuration(double seconds);

private:
    double sliderMin = 0.0;
    double duration = 0.0;
    double time = 0.0;
    ITimer* clock = nullptr;
    int state = TimelinePlaying;
    int afterFrameState = TimelinePlaying;
    bool prodMode = false;
    bool windowOpen = false;
    bool still = false;
    // Framebuffer size for which the window was last placed; (0, 0) before the first frame.
    glm::ivec2 placedFor{0, 0};
};

extern Timeline demoTimeline;
