#include "runtime/TimerMusic.h"

#include "runtime/MusicPlayer.h"

bool TimerMusic::init(MusicPlayer* newPlayer) {
    if (!newPlayer)
        return false;
    player = newPlayer;
    playing = false;
    return true;
}

double TimerMusic::getTime() {
    return player ? player->getPosition() : 0.0;
}

bool TimerMusic::setTime(double seconds) {
    if (!player)
        return false;
    player->setPosition(seconds);
    return true;
}

bool TimerMusic::play() {
    if (!player)
        return false;
    playing = player->play();
    return playing;
}

bool TimerMusic::pause() {
    if (!player || !player->pause())
        return false;
    playing = false;
    return true;
}
