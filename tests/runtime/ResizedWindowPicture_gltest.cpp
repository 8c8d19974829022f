// The picture at a window whose size changes, playing and stopped: the demoplayer executable at
// a window of its own X server, resized with xdotool and read back with xwd.
#include "tests/runtime/PlayerWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

using testsupport::Shot;
using testsupport::waitUntil;

constexpr int kFullWidth = 640;
constexpr int kFullHeight = 360;
constexpr int kSmallWidth = 384;
constexpr int kSmallHeight = 216;
// ImGui's dark style: the tick of a checked box and a hovered button, a button held, a slider's
// grab not held, the title bar of the focused window.
constexpr std::uint32_t kCheckMark = 0x4296fa;
constexpr std::uint32_t kButtonHovered = 0x4296fa;
constexpr std::uint32_t kButtonActive = 0x0f87fa;
constexpr std::uint32_t kSliderGrab = 0x3d85e0;
constexpr std::uint32_t kTitleBar = 0x294a7a;

// Where the timeline window's controls stand at its default place in a window of w by h: 0.95 w
// wide and 77 high at the bottom (title bar and two rows, ImGui's default style and font). The
// first row ends with "time" (28 wide), "start" (43), "stop" (36) and the "still" box (19 and
// its label), 8 apart, inside an 8-pixel padding; the "time" slider takes the rest of it.
struct TimelineControls {
    explicit TimelineControls(int w, int h)
        : top(h - 77), title(top + 9), row(top + 36), still(int(0.95f * w) - 57), stop(still - 35),
          start(stop - 48), sliderLeft(8), sliderRight(start - 62) {}
    // Where a click on the slider sets about `seconds` of a 40-second production; its grab is
    // 10 wide.
    int sliderAt(double seconds) const {
        return sliderLeft + 5 + int(seconds / 40.0 * (sliderRight - sliderLeft - 10));
    }
    int top, title, row, still, stop, start, sliderLeft, sliderRight;
};

// Mean brightness, 0 to 1, of the top three fifths of the window, above the timeline window.
double sceneBrightness(const Shot& shot) {
    const int rows = shot.height * 3 / 5;
    double sum = 0.0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const std::uint32_t p = shot.at(x, y);
            sum += (p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff);
        }
    return rows > 0 && shot.width > 0 ? sum / (3.0 * 255.0 * rows * shot.width) : 0.0;
}

// Pixels of rows [from, to) that differ between two pictures of the same size; -1 otherwise.
int rowsDifference(const Shot& a, const Shot& b, int from, int to) {
    if (a.width != b.width || a.height != b.height || to > a.height)
        return -1;
    int n = 0;
    for (int y = from; y < to; ++y)
        for (int x = 0; x < a.width; ++x)
            n += a.at(x, y) != b.at(x, y);
    return n;
}

// Whether a timeline window's title bar crosses the row, right of its title text.
bool titleBarAt(const Shot& shot, int row) {
    if (row < 0 || row >= shot.height)
        return false;
    const int from = 100, to = int(0.95f * shot.width) - 30;
    int n = 0;
    for (int x = from; x < to; ++x)
        n += shot.at(x, row) == kTitleBar;
    return to > from && n >= (to - from) * 9 / 10;
}

// Whether the timeline window stands at the window's bottom, where it is placed.
bool timelineAtBottom(const Shot& shot) {
    return titleBarAt(shot, TimelineControls(shot.width, shot.height).title);
}

// Pixels of one colour in the timeline's first row, from x0 to x1, at the window's bottom.
int firstRowCount(const Shot& shot, int x0, int x1, std::uint32_t colour) {
    const TimelineControls c(shot.width, shot.height);
    int n = 0;
    for (int y = std::max(c.row - 10, 0); y < c.row + 10 && y < shot.height; ++y)
        for (int x = std::max(x0, 0); x < x1 && x < shot.width; ++x)
            n += shot.at(x, y) == colour;
    return n;
}

// Whether the "still" box at the window's bottom shows its tick.
bool stillTicked(const Shot& shot) {
    const TimelineControls c(shot.width, shot.height);
    return firstRowCount(shot, c.still - 10, c.still + 10, kCheckMark) > 10;
}

// Whether "stop" shows as let go under the pointer: the click has been taken.
bool stopReleased(const Shot& shot) {
    const TimelineControls c(shot.width, shot.height);
    return firstRowCount(shot, c.stop - 12, c.stop + 12, kButtonHovered) > 100 &&
           firstRowCount(shot, c.stop - 12, c.stop + 12, kButtonActive) == 0;
}

// Whether the "time" slider's grab shows as let go: its click has been taken.
bool sliderReleased(const Shot& shot) {
    const TimelineControls c(shot.width, shot.height);
    return firstRowCount(shot, c.sliderLeft, c.sliderRight, kSliderGrab) > 20;
}

// Within 3 %: the picture at one size against the same frame at another.
bool sameBrightness(const Shot& shot, double reference) {
    return std::abs(sceneBrightness(shot) - reference) <= 0.03 * reference;
}

class ResizedWindowPicture : public testsupport::PlayerWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            launch(testsupport::sessionScript(kFullWidth, kFullHeight, "resized window picture")));
    }

    bool resize(int w, int h) {
        return xdotool("windowsize " + std::to_string(window) + " " + std::to_string(w) + " " +
                       std::to_string(h));
    }
    // Polls until a picture of the size given meets `done`, for instance a click's effect; the
    // first turns after a resize may still show a buffer of the old size. The last picture.
    Shot shotUntil(int w, int h, const std::function<bool(const Shot&)>& done) {
        Shot last;
        waitUntil(
            [&] {
                last = shot();
                return last.width == w && last.height == h && done(last);
            },
            80s);
        return last;
    }
    // Whether the scene changes within the time given, against a first picture; a look at the
    // window that failed (xwd ends after 10 s) is no first picture.
    bool movesWithin(std::chrono::milliseconds limit) {
        Shot first;
        return waitUntil(
            [&] {
                if (first.pixels.empty()) {
                    first = shot();
                    return false;
                }
                return rowsDifference(first, shot(), 0, first.height * 3 / 5) > 0;
            },
            limit);
    }
    // Drags the timeline window by its title bar, which crosses row `title`, up to about row
    // `to`, and sets `title` to where it ended. ImGui reads the pointer's place once a frame, so
    // at a low frame rate it may see the press only after the pointer left the title bar: then
    // the drag is tried again from where the window is, holding the press longer.
    bool dragTitleTo(int& title, int to) {
        const std::string id = std::to_string(window);
        for (int attempt = 1; attempt <= 5 && title > to + 10; ++attempt) {
            xdotool("mousemove --window " + id + " 320 " + std::to_string(title + 5) +
                    " mousedown 1 sleep " + std::to_string(0.3 * attempt));
            for (int y = title + 5 - 20; y > to + 5; y -= 20) {
                xdotool("mousemove --window " + id + " 320 " + std::to_string(y));
                std::this_thread::sleep_for(150ms * attempt);
            }
            xdotool("mousemove --window " + id + " 320 " + std::to_string(to + 5) + " sleep " +
                    std::to_string(0.3 * attempt) + " mouseup 1");
            // Where the title bar ended, once two pictures agree on it.
            int last = -1;
            waitUntil(
                [&] {
                    const Shot now = shot();
                    int row = 0;
                    while (row < now.height && !titleBarAt(now, row))
                        ++row;
                    const bool same = row == last;
                    last = row;
                    return same;
                },
                80s);
            if (last < 0 || last >= kFullHeight)
                return false;
            title = last + 9;
        }
        return title <= to + 10;
    }
};

} // namespace

TEST_F(ResizedWindowPicture, KeepsItsBrightnessTimelineAndStoppedPicture) {
    ASSERT_TRUE(movesWithin(240s)) << "never played\n" << output();
    const int sceneRows = kSmallHeight * 3 / 5;

    // Shrunk while playing: the timeline comes back to the bottom with its controls on screen.
    ASSERT_TRUE(resize(kSmallWidth, kSmallHeight));
    ASSERT_TRUE(timelineAtBottom(shotUntil(kSmallWidth, kSmallHeight, timelineAtBottom)))
        << "the timeline is not at the bottom";
    ASSERT_TRUE(movesWithin(240s)) << "stopped playing after the resize";
    const TimelineControls small(kSmallWidth, kSmallHeight);
    // Each click is seen taken before the next: at a low frame rate ImGui could take a release
    // and the next press between two frames for one long press.
    ASSERT_TRUE(click(small.stop, small.row));
    const Shot stopped = shotUntil(kSmallWidth, kSmallHeight, stopReleased);
    ASSERT_TRUE(stopReleased(stopped)) << "\"stop\" is not on screen";
    // The time of the ray-marched rings (8 to 14 s), whose frames depend on the time alone.
    ASSERT_TRUE(click(small.sliderAt(11.0), small.row));
    ASSERT_TRUE(waitUntil(
        [&] {
            const Shot now = shot();
            return sliderReleased(now) && rowsDifference(stopped, now, 0, sceneRows) > 0;
        },
        80s))
        << "the stopped picture did not move to the time chosen";
    // "still" draws the stopped frame at every turn, at whatever size the window has: the
    // frame drawn while small has the brightness of the same frame drawn at the full size.
    ASSERT_TRUE(click(small.still, small.row));
    ASSERT_TRUE(waitUntil([&] { return stillTicked(shot()); }, 80s)) << "\"still\" not on screen";
    const double drawnSmall = sceneBrightness(shot());
    ASSERT_TRUE(resize(kFullWidth, kFullHeight));
    const Shot drawnFull = shotUntil(kFullWidth, kFullHeight,
                                     [&](const Shot& s) { return sameBrightness(s, drawnSmall); });
    EXPECT_TRUE(sameBrightness(drawnFull, drawnSmall))
        << "drawn while small: " << drawnSmall
        << ", at the full size: " << sceneBrightness(drawnFull);

    // Stopped without "still": every turn shows the last picture, scaled to the window's size
    // after a resize.
    const TimelineControls full(kFullWidth, kFullHeight);
    ASSERT_TRUE(click(full.still, full.row));
    const Shot kept =
        shotUntil(kFullWidth, kFullHeight, [](const Shot& s) { return !stillTicked(s); });
    ASSERT_FALSE(stillTicked(kept)) << "\"still\" still ticked";
    const double keptBrightness = sceneBrightness(kept);
    ASSERT_GT(keptBrightness, 0.05) << "a black picture";
    ASSERT_TRUE(resize(kSmallWidth, kSmallHeight));
    const Shot shrunk = shotUntil(kSmallWidth, kSmallHeight,
                                  [&](const Shot& s) { return sameBrightness(s, keptBrightness); });
    EXPECT_TRUE(sameBrightness(shrunk, keptBrightness))
        << "stopped picture after shrinking: " << sceneBrightness(shrunk) << ", before "
        << keptBrightness;
    ASSERT_TRUE(resize(kFullWidth, kFullHeight));
    const Shot back = shotUntil(kFullWidth, kFullHeight, [&](const Shot& s) {
        return rowsDifference(kept, s, 0, full.top - 2) == 0;
    });
    EXPECT_EQ(rowsDifference(kept, back, 0, full.top - 2), 0) << "stopped picture after growing";

    // The timeline dragged to the top over the stopped picture leaves nothing where it passed:
    // below its new place (77 high, its title bar 9 below its top), down to where it stood, the
    // picture is the one before the drag.
    int title = full.title;
    ASSERT_TRUE(dragTitleTo(title, 20)) << "the timeline was not dragged";
    EXPECT_EQ(rowsDifference(back, shot(), title - 9 + 77 + 2, full.top - 2), 0)
        << "pixels differ under the dragged timeline's path";

    ASSERT_TRUE(holdKeyUntil(
        "Escape", [&] { return player->waitFor(0ms); }, 80s))
        << "ESC did not end the run";
    EXPECT_EQ(player->exitCode(), 0) << output();
}
