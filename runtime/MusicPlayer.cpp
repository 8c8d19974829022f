/*
 * Gives the base player its answers: each call but isPlaying fails or reports nothing. The base
 * never sets playing, so isPlaying stays false unless a subclass changes it.
 */
#include "runtime/MusicPlayer.h"

bool MusicPlayer::init() {
    return false;
}
bool MusicPlayer::load(std::string, bool) {
    return false;
}
bool MusicPlayer::play() {
    return false;
}
bool MusicPlayer::pause() {
    return false;
}
bool MusicPlayer::stop() {
    return false;
}
bool MusicPlayer::isPlaying() {
    return playing;
}
std::vector<short> MusicPlayer::getData(int) {
    return {};
}
std::vector<float> MusicPlayer::getFFT(int) {
    return {};
}
double MusicPlayer::getPosition() {
    return 0.0;
}
double MusicPlayer::getLength() {
    return 0.0;
}
bool MusicPlayer::setPosition(double) {
    return false;
}
int MusicPlayer::getSampleRate() {
    return 0;
}
bool MusicPlayer::shutdown() {
    return false;
}
