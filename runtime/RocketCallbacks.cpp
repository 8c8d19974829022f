#include "runtime/RocketCallbacks.h"

#include "runtime/Demo.h"
#include "runtime/ITimer.h"
#include "runtime/MusicPlayer.h"
#include "runtime/Timeline.h"

bool RocketCallbacks::setPlaying(bool play) {
    playing = play;
    if (play) {
        context->timer->play();
        context->player->play();
        if (context->timeline->getState() == TimelineStopped)
            context->timeline->setState(TimelinePlaying);
    } else {
        context->timer->pause();
        context->player->pause();
        // One more frame shows the paused picture, then the timeline stops.
        if (context->timeline->getState() == TimelinePlaying)
            context->timeline->setState(TimelineRefresh);
    }
    return true;
}

bool RocketCallbacks::setRow(std::uint32_t row, double rowsPerSecond) {
    if (!(rowsPerSecond > 0.0))
        return false;
    double seconds = static_cast<double>(row) / rowsPerSecond;
    context->timer->setTime(seconds);
    context->player->setPosition(seconds);
    if (context->timeline->getState() == TimelineStopped)
        context->timeline->setState(TimelineRefresh);
    return true;
}

bool RocketCallbacks::keysChanged() {
    return demo.requestRedraw();
}
