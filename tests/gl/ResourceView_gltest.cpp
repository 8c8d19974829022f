#include "gl/PostfxStage.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Shader.h"
#include "gl/Texture2D.h"
#include "nodes/BaseNode.h"
#include "tests/gl/ImguiTest.h"

#include <string>

using ResourceViewTest = imguitest::ImguiTest;
using imguitest::contains;
using imguitest::shaderEditorWindow;

namespace {

// A node with a group of its own and one variable of each widget family.
class ProbeNode : public BaseNode {
public:
    explicit ProbeNode(ResourceManagerGroup* resources) : BaseNode("probe->test") {
        group = resources;
        inspectorOpen = true;
        setVariable("enabled", true);
        setVariable("count", 3);
        setVariable("offset", glm::vec3(0.25f));
        setVariable("threshold", 0.5);
        setVariable("label", "hello");
        variables["big"] = std::int64_t(-5);
        variables["transform"] = glm::mat4(1.0f);
        setRange("threshold", true, 0.0, 1.0, 2.0f);
        setRange("offset", true, glm::vec3(0.0f), glm::vec3(1.0f), 1.0f);
    }
};

} // namespace

TEST_F(ResourceViewTest, GroupWindowTabsAndNodeInspector) {
    ResourceManagerGroup root("top");
    ResourceManagerGroup* sub = root.newGroup("child");
    Texture2D* texture = root.newTexture2D("albedo", GL_TEXTURE_2D);
    ASSERT_TRUE(texture->create(0) && texture->storage(1, GL_RGBA8, 8, 8));
    Shader* shader = root.newFragmentShader("lighting");
    ASSERT_TRUE(shader->create(0));
    sub->newSampler("linear");
    ProbeNode node(sub);
    root.attachNode("probe", &node);

    // A closed window draws nothing at all.
    EXPECT_TRUE(root.view(true));

    root.setViewOpen(true);
    shader->setEditorOpen(true);
    std::string text;
    plainFrame([&] { EXPECT_FALSE(root.view(true)); });
    EXPECT_NE(ImGui::FindWindowByName("view: top"), nullptr);
    EXPECT_NE(shaderEditorWindow(*shader), nullptr);

    // Inline: only the selected (first non-empty) tab's body is drawn.
    text = frame([&] { root.view(false); });
    EXPECT_TRUE(contains(text, "1 elements"));
    EXPECT_TRUE(contains(text, "lighting"));
    EXPECT_FALSE(contains(text, "albedo"));

    // The node's inspector window, with every variable kind, builds without an ImGui error.
    plainFrame([&] {
        ImGui::Begin("host");
        EXPECT_TRUE(node.showInspector());
        ImGui::End();
    });
    EXPECT_NE(imguitest::windowTitled("node: probe->test"), nullptr);
    root.detachNode("probe");
}

TEST_F(ResourceViewTest, StageEntryShowsItsObjectsAndShaderEditors) {
    ResourceManagerGroup root("top");
    PostfxStage* stage = root.newPostfxStage("tonemap");
    stage->create();
    stage->initGeometry();
    stage->compileShaders("#version 450 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }");
    std::string text = frame([&] {
        ImGui::Begin("host");
        ImGui::SetNextItemOpen(true);
        EXPECT_TRUE(stage->show());
        ImGui::End();
    });
    EXPECT_TRUE(contains(text, "tonemap"));
    EXPECT_TRUE(contains(text, "vertex shader"));
    EXPECT_TRUE(contains(text, "fragment shader"));
    EXPECT_TRUE(contains(text, "framebuffer"));
}

TEST_F(ResourceViewTest, SubgroupWindowsAndEditorsFollowTheTree) {
    ResourceManagerGroup root("top");
    ResourceManagerGroup* sub = root.newGroup("child");
    Shader* rootShader = root.newVertexShader("rootVert");
    Shader* subShader = sub->newFragmentShader("childFrag");
    ASSERT_TRUE(rootShader->create(0) && subShader->create(0));
    rootShader->setEditorOpen(true);
    subShader->setEditorOpen(true);
    sub->setViewOpen(true);

    // A closed root window hides the whole tree, whatever the flags below it say.
    plainFrame([&] { EXPECT_TRUE(root.view(true)); });
    EXPECT_EQ(ImGui::FindWindowByName("view: top"), nullptr);
    EXPECT_EQ(ImGui::FindWindowByName("view: child"), nullptr);
    EXPECT_EQ(shaderEditorWindow(*rootShader), nullptr);
    EXPECT_EQ(shaderEditorWindow(*subShader), nullptr);

    // A collapsed window still draws its shader editors and its open subgroups' windows.
    root.setViewOpen(true);
    plainFrame([&] {
        ImGui::SetNextWindowCollapsed(true);
        EXPECT_FALSE(root.view(true));
    });
    ASSERT_NE(ImGui::FindWindowByName("view: top"), nullptr);
    EXPECT_TRUE(ImGui::FindWindowByName("view: top")->Collapsed);
    EXPECT_NE(shaderEditorWindow(*rootShader), nullptr);
    EXPECT_NE(ImGui::FindWindowByName("view: child"), nullptr);
    EXPECT_NE(shaderEditorWindow(*subShader), nullptr);

    // A group holding only subgroups shows just the "subgroups" tab: a tree node per subgroup,
    // which opens the subgroup's window while open (logging opens every tree node) and closes
    // it while closed.
    ResourceManagerGroup onlyGroups("outer");
    ResourceManagerGroup* inner = onlyGroups.newGroup("inner");
    const std::string opened = frame([&] { onlyGroups.view(false); });
    EXPECT_TRUE(contains(opened, "1 elements"));
    EXPECT_TRUE(contains(opened, "inner"));
    EXPECT_TRUE(inner->isViewOpen());
    EXPECT_NE(ImGui::FindWindowByName("view: inner"), nullptr);
    plainFrame([&] {
        ImGui::Begin("host");
        onlyGroups.view(false);
        ImGui::End();
    });
    EXPECT_FALSE(inner->isViewOpen());
}
