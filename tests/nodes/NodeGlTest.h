#pragma once

#include "gl/ResourceManagerGroup.h"
#include "tests/nodes/NodeGlHelpers.h"
#include "tests/support/GlContext.h"

#include <string>
#include <vector>

namespace nodetest {

// Fixture of the post-processing node tests: a group for the test's own objects; the groups of
// the nodes listed in nodeGroups are deleted and the odd state is cleared after each test.
class NodeGlTest : public GlTest {
protected:
    explicit NodeGlTest(const char* groupName) : group{groupName} {}
    void TearDown() override {
        for (const std::string& name : nodeGroups)
            rootGroup.deleteGroup(name);
        clearOddState();
        GlTest::TearDown();
    }
    std::vector<std::string> nodeGroups;
    ResourceManagerGroup group;
};

} // namespace nodetest
