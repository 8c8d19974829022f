// Preloaded into demoplayer by bench/export.sh. It gives every run the same fixed-step clock and
// times the frame loop from outside the player:
// - GLFW's clock advances by exactly 1 / FRAME_CLOCK_FPS per swapped frame, so a run without
//   export (which keeps time with GLFW when there is no music) renders the same frames, at the
//   same demo times, as an export run on its fixed-step clock;
// - at exit it writes "frames seconds" to FRAME_CLOCK_REPORT: the number of swaps and the time
//   from the first swap to the end of the process (so the export's close is counted too);
// - with FRAME_CLOCK_LOG it writes one line a swapped frame there: the steady clock at the swap
//   and the first GLFW time the frame read (the debug interface reads it first, at the start of
//   the frame, just before the frame's own clock reading), both in seconds.
#include <GLFW/glfw3.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

struct FrameClock {
    double fps = 0.0;
    double base = 0.0;
    long swaps = 0;
    Clock::time_point firstSwap;
    const char* report = nullptr;
    FILE* log = nullptr;
    // The first GLFW time read since the last swap; negative until one is read.
    double frameStart = -1.0;

    FrameClock() {
        if (const char* f = std::getenv("FRAME_CLOCK_FPS"))
            fps = std::atof(f);
        report = std::getenv("FRAME_CLOCK_REPORT");
        if (const char* path = std::getenv("FRAME_CLOCK_LOG"))
            log = std::fopen(path, "w");
    }
    ~FrameClock() {
        if (log)
            std::fclose(log);
        if (!report)
            return;
        const double seconds =
            swaps > 0 ? std::chrono::duration<double>(Clock::now() - firstSwap).count() : 0.0;
        if (FILE* f = std::fopen(report, "w")) {
            std::fprintf(f, "%ld %.6f\n", swaps, seconds);
            std::fclose(f);
        }
    }
    double now() const { return base + static_cast<double>(swaps) / fps; }
};

FrameClock frameClock;

template <typename F> F real(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        std::fprintf(stderr, "frame_clock: no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(symbol);
}

} // namespace

extern "C" {

void glfwSwapBuffers(GLFWwindow* window) {
    static auto next = real<void (*)(GLFWwindow*)>("glfwSwapBuffers");
    next(window);
    const Clock::time_point now = Clock::now();
    if (frameClock.swaps++ == 0)
        frameClock.firstSwap = now;
    if (frameClock.log) {
        std::fprintf(frameClock.log, "%.6f %.6f\n",
                     std::chrono::duration<double>(now.time_since_epoch()).count(),
                     frameClock.frameStart);
        std::fflush(frameClock.log);
    }
    frameClock.frameStart = -1.0;
}

double glfwGetTime() {
    static auto next = real<double (*)()>("glfwGetTime");
    const double time = frameClock.fps > 0.0 ? frameClock.now() : next();
    if (frameClock.frameStart < 0.0)
        frameClock.frameStart = time;
    return time;
}

void glfwSetTime(double time) {
    static auto next = real<void (*)(double)>("glfwSetTime");
    if (frameClock.fps > 0.0)
        frameClock.base = time - static_cast<double>(frameClock.swaps) / frameClock.fps;
    else
        next(time);
}
}
