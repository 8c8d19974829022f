#pragma once

// Encoder stand-ins that write their process id next to themselves: one that stops reading after
// the stream's header and never ends by itself, one that reads with long pauses and takes its
// time to finish.
#include "tests/support/Processes.h"
#include "tests/support/TempDir.h"

#include <sys/types.h>

#include <string>

namespace testsupport {

// Reads the 348 header bytes, writes its process id next to itself (<path>.pid), then holds its
// input open without reading: a command of its own, `sleep`, keeps the pipe's read end too
// (but not the output of whoever started it, which a test runner may wait on). Its path.
inline std::string writeStalledEncoder(const TempDir& dir) {
    return writeExecutable(dir, "stalled-encoder.sh",
                           "#!/bin/sh\n"
                           "exec 3<\"$2\"\n"
                           "head -c 348 <&3 >/dev/null\n"
                           "echo $$ > \"$0.pid.part\"\n"
                           "mv \"$0.pid.part\" \"$0.pid\"\n"
                           "sleep 1000 >/dev/null 2>&1\n");
}

// Writes its process id next to itself (<path>.pid), then reads up to 256 KiB every 1.5 s into
// <outFile>.part; 3 s after the end of its input it renames that to the output file and ends
// with 0: an encoder that stands still longer than a second between reads and needs time after
// its input. The output file appears only when it has finished. Its path.
inline std::string writePausingEncoder(const TempDir& dir) {
    return writeExecutable(
        dir, "pausing-encoder.sh",
        "#!/bin/sh\n"
        "for a; do out=$a; done\n"
        "exec 3<\"$2\"\n"
        "echo $$ > \"$0.pid.part\"\n"
        "mv \"$0.pid.part\" \"$0.pid\"\n"
        "while :; do\n"
        "  n=$(dd bs=262144 count=1 <&3 2>/dev/null | tee -a \"$out.part\" | wc -c)\n"
        "  [ \"$n\" -eq 0 ] && break\n"
        "  sleep 1.5\n"
        "done\n"
        "sleep 3\n"
        "mv \"$out.part\" \"$out\"\n");
}

// The process id a stand-in wrote (the stalled encoder once it had read the header); 0 before.
inline pid_t writtenPid(const std::string& encoderPath) {
    return pidInFile(encoderPath + ".pid");
}

} // namespace testsupport
