#include "runtime/RocketCallbacks.h"

#include "runtime/Demo.h"
#include "runtime/ITimer.h"
#include "runtime/MusicPlayer.h"
#include "runtime/Timeline.h"

#include <cmath>
#include <limits>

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
    // The first time that reads back as the row: the quotient can come out a hair short (at
    // 8.333333015 rows per second row 113 would read as 112.99999...), and a step key on the
    // row would then not be reached.
    double seconds = static_cast<double>(row) / rowsPerSecond;
    while (seconds * rowsPerSecond < static_cast<double>(row))
        seconds = std::nextafter(seconds, std::numeric_limits<double>::infinity());
    context->timer->setTime(seconds);
    context->player->setPosition(seconds);
    context->timeline->requestRefresh();
    return true;
}

bool RocketCallbacks::keysChanged() {
    return demo.requestRedraw();
}
