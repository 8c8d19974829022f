/*
 * Follows the music player's position. Once the music ends while playing, it keeps counting
 * seconds of silence on Clock from the track's length, so the demo can run past its track.
 * setTime, play and pause each handle both the in-track and past-end states.
 */
#include "runtime/TimerMusic.h"

#include "runtime/MusicPlayer.h"

bool TimerMusic::init(MusicPlayer* newPlayer) {
    if (!newPlayer)
        return false;
    player = newPlayer;
    playing = false;
    pastEnd = false;
    return true;
}

double TimerMusic::getTime() {
    if (!player)
        return 0.0;
    if (!pastEnd) {
        const double position = player->getPosition();
        const double length = player->getLength();
        // Example: with a 120 s track, reaching 120 while playing switches to silence, and three
        // seconds later getTime gives 123.
        if (!playing || length <= 0.0 || position < length)
            return position;
        // The music ended while the clock played.
        pastEnd = true;
        silenceFrom = length;
        silenceStart = Clock::now();
    }
    return silenceTime();
}

double TimerMusic::silenceTime() const {
    if (!playing)
        return silenceFrom;
    const std::chrono::duration<double> elapsed = Clock::now() - silenceStart;
    return silenceFrom + elapsed.count();
}

bool TimerMusic::setTime(double seconds) {
    if (!player)
        return false;
    // Notices an end reached since the last reading: the music has stopped there.
    getTime();
    const double length = player->getLength();
    // A seek at or past the end parks the player at its end and starts the silence from the
    // requested time.
    if (length > 0.0 && seconds >= length) {
        pastEnd = true;
        silenceFrom = seconds;
        silenceStart = Clock::now();
        player->setPosition(length);
        return true;
    }
    const bool musicEnded = pastEnd;
    pastEnd = false;
    player->setPosition(seconds);
    // The player stopped at the end, so a playing clock brought back inside the track has to
    // restart it.
    if (musicEnded && playing)
        player->play();
    return true;
}

bool TimerMusic::play() {
    if (!player)
        return false;
    if (pastEnd) {
        if (!playing)
            silenceStart = Clock::now();
        playing = true;
        return true;
    }
    playing = player->play();
    return playing;
}

bool TimerMusic::pause() {
    if (!player)
        return false;
    getTime();
    if (pastEnd) {
        // Freezes the silence time, and play later restarts Clock from that value.
        silenceFrom = silenceTime();
        playing = false;
        player->pause();
        return true;
    }
    if (!player->pause())
        return false;
    playing = false;
    return true;
}
