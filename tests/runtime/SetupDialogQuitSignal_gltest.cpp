// A quit signal while the setup dialog is shown ends the program as closing the dialog does,
// but as the viewer's choice: exit code 0.
#include "tests/runtime/PlayerWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

namespace {

using namespace std::chrono_literals;

using SetupDialogQuitSignal = testsupport::PlayerWindowTest;

} // namespace

TEST_F(SetupDialogQuitSignal, SignalAtTheDialogEndsTheProgram) {
    struct Case {
        const char* what;
        int signal;
    };
    for (const Case c : {Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}}) {
        SCOPED_TRACE(c.what);
        nlohmann::json script = testsupport::sessionScript(320, 180, "");
        script["window"]["autostart"] = false;
        // launch waits for a window of the script's caption: here, the dialog's title.
        script["window"]["caption"] = "Quorvane :: trelkin - Jan  7 2022 :: setup";
        ASSERT_NO_FATAL_FAILURE(launch(script));

        const auto start = std::chrono::steady_clock::now();
        kill(player->id(), c.signal);
        ASSERT_TRUE(player->waitFor(10s)) << "still at the dialog 10 s after the signal";
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        EXPECT_EQ(player->exitCode(), 0) << output();
        EXPECT_EQ(output().find("open window..."), std::string::npos) << "went on starting up\n"
                                                                      << output();
    }
}
