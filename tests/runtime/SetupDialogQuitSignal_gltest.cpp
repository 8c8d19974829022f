// Ending the program at the setup dialog: a quit signal ends it as the viewer's choice, with exit
// code 0; closing the dialog ends it with exit code 1 and the reason.
#include "tests/runtime/PlayerWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

namespace {

using namespace std::chrono_literals;

using SetupDialogQuitSignal = testsupport::PlayerWindowTest;
using testsupport::waitUntil;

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

        const auto start = std::chrono::steady_clock::now();
        kill(player->id(), c.signal);
        ASSERT_TRUE(player->waitFor(30s)) << "still at the dialog 30 s after the signal";
        // It ends, and not through a time-out of its own.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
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
