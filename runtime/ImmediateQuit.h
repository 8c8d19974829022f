#pragma once

#include <string>

// The end of the program at the third quit request, which comes when the first two have not
// ended it: what would outlive it goes (the encoder's process group is killed, the FIFO and its
// folder are removed), one line says so on standard error, and the exit code is 1, at once.
// What the line needs is kept ready beforehand, so that a signal handler may end the program.
class ImmediateQuit {
public:
    ImmediateQuit() = delete;

    // Names the video being exported in the line, from now until it is set again; an empty name
    // for none. A name also unsettles the end (see settle).
    static void setVideo(const std::string& outFile);
    // The run has said how it ends, or its video is complete: an end at once from now on exits
    // with `exitCode` and adds no line, so that the answer given stands. The first call counts,
    // until a video is named again.
    static void settle(int exitCode);
    // Async-signal-safe. Should another thread be ending the program already, waits for that.
    // Standard error that takes nothing (a full pipe, a pager left open) never holds the end: the
    // line is given up after a second.
    [[noreturn]] static void now();
};
