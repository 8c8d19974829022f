#pragma once

// The player at a window exporting into an encoder stand-in that writes its process id: where
// the export's files go, and the encoder's group killed should a failed run leave it.
#include "tests/runtime/PlayerWindow.h"
#include "tests/support/Processes.h"

#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace testsupport {

class ExportAtWindowTest : public PlayerWindowTest {
protected:
    // A run that failed may leave the encoder; nothing else would ever end it.
    void TearDown() override {
        if (encoderPid > 0 && processGroupRunning(encoderPid))
            kill(-encoderPid, SIGKILL);
    }

    // The export's TMPDIR, where its FIFO folder is made, and its output file.
    std::filesystem::path tmp() const { return dir.path() / "tmp"; }
    std::string out() const { return dir.file("out.avi"); }

    // The encoder's process id, which is its group's, once the test has read it.
    pid_t encoderPid = 0;
};

} // namespace testsupport
