/*
 * Swaps TMPDIR to a given path while the object lives, then restores the earlier value or unsets
 * the variable.
 */
#include "tests/support/TmpDirOverride.h"

#include <cstdlib>

namespace testsupport {

TmpDirOverride::TmpDirOverride(const std::string& path) {
    if (const char* old = std::getenv("TMPDIR")) {
        previous = old;
        hadPrevious = true;
    }
    setenv("TMPDIR", path.c_str(), 1);
}

TmpDirOverride::~TmpDirOverride() {
    // hadPrevious tells an empty earlier value apart from an unset variable.
    if (hadPrevious)
        setenv("TMPDIR", previous.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

} // namespace testsupport
