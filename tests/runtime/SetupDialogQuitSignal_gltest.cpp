// Ending the program at the setup dialog: a quit signal ends it as the viewer's choice, with exit
// code 0; closing the dialog ends it with exit code 1 and the reason.
#include "tests/runtime/PlayerWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>

namespace {

using namespace std::chrono_literals;

using SetupDialogQuitSignal = testsupport::PlayerWindowTest;
using testsupport::waitUntil;

// Pixels of the dialog's red "run" button, ImGui's (0.7, 0.1, 0.1) or (1.0, 0.2, 0.2) under the
// pointer.
int runButtonPixels(const testsupport::Shot& shot) {
    return static_cast<int>(std::count_if(shot.pixels.begin(), shot.pixels.end(), [](auto p) {
        return (p >> 16 & 0xff) >= 0xb0 && (p >> 8 & 0xff) < 0x40 && (p & 0xff) < 0x40;
    }));
}

} // namespace

TEST_F(SetupDialogQuitSignal, SignalAtTheDialogEndsTheProgram) {
    struct Case {
        const char* what;
        int signal;
    };
    for (const Case c :
         {Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}, Case{"SIGHUP", SIGHUP}}) {
        SCOPED_TRACE(c.what);
        nlohmann::json script = testsupport::sessionScript(320, 180, "");
        script["window"]["autostart"] = false;
        // launch waits for a window of the script's caption: here, the dialog's title.
        script["window"]["caption"] = "Quorvane :: trelkin - Jan  7 2022 :: setup";
        ASSERT_NO_FATAL_FAILURE(launch(script));

        // The dialog runs its loop once it has drawn its red "run" button.
        ASSERT_TRUE(waitUntil([&] { return runButtonPixels(shot()) > 1000; }, 240s))
            << "the dialog was never drawn\n"
            << output();

        kill(player->id(), c.signal);
        // The dialog answers at its next turn, not through a time-out of its own: its window
        // goes. The end of the process after it may take long under the sanitizers.
        EXPECT_TRUE(
            waitUntil([&] { return !xdotool("getwindowname " + std::to_string(window)); }, 10s))
            << "the dialog was still there 10 s after the signal";
        ASSERT_TRUE(player->waitFor(240s)) << "still running 240 s after the signal\n" << output();
        EXPECT_EQ(player->exitCode(), 0) << output();
        EXPECT_EQ(output().find("open window..."), std::string::npos) << "went on starting up\n"
                                                                      << output();
    }
}

// Closing the dialog by its close box is no quit signal: the program ends with exit code 1 and
// says why.
TEST_F(SetupDialogQuitSignal, ClosingTheDialogEndsWithAReason) {
    nlohmann::json script = testsupport::sessionScript(320, 180, "");
    script["window"]["autostart"] = false;
    script["window"]["caption"] = "Quorvane :: trelkin - Jan  7 2022 :: setup";
    ASSERT_NO_FATAL_FAILURE(launch(script));

    // The close box at the right end of the dialog's title bar, in its 480x320 window; clicked
    // again until the program has ended, as a click before the dialog's first frames is lost.
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!player->waitFor(0ms))
                click(469, 9);
            return player->waitFor(2s);
        },
        240s))
        << "the dialog did not close\n"
        << output();
    EXPECT_EQ(player->exitCode(), 1) << output();
    EXPECT_NE(output().find("setup: the dialog was closed"), std::string::npos) << output();
}
