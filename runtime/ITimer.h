#pragma once

// Interface of every clock: time in seconds, play and pause. The base is a clock that never
// runs and refuses every change.
class ITimer {
public:
    virtual ~ITimer() = default;

    virtual bool init() { return false; }
    virtual double getTime() { return 0.0; }
    virtual bool isPlaying() { return playing; }
    virtual bool setTime(double) { return false; }
    virtual bool play() { return false; }
    virtual bool pause() { return false; }

protected:
    bool playing = false;
};
