#pragma once

#include <string>

namespace testsupport {

// Points TMPDIR, where the exporter makes the FIFO's folder, at a folder of the test for its
// lifetime.
class TmpDirOverride {
public:
    explicit TmpDirOverride(const std::string& path);
    ~TmpDirOverride();
    TmpDirOverride(const TmpDirOverride&) = delete;
    TmpDirOverride& operator=(const TmpDirOverride&) = delete;

private:
    std::string previous;
    bool hadPrevious = false;
};

} // namespace testsupport
