#include "runtime/BASSPlayer.h"

BASSPlayer::~BASSPlayer() {
    if (initialised)
        shutdown();
}

bool BASSPlayer::init() {
    return false;
}
bool BASSPlayer::load(std::string, bool) {
    return false;
}
bool BASSPlayer::play() {
    return false;
}
bool BASSPlayer::pause() {
    return false;
}
bool BASSPlayer::stop() {
    return false;
}
std::vector<short> BASSPlayer::getData(int) {
    return {};
}
std::vector<float> BASSPlayer::getFFT(int) {
    return {};
}
double BASSPlayer::getPosition() {
    return 0.0;
}
bool BASSPlayer::setPosition(double) {
    return false;
}
int BASSPlayer::getSampleRate() {
    return 0;
}
bool BASSPlayer::shutdown() {
    initialised = false;
    return true;
}
