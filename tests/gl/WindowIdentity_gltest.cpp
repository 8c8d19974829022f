// The debug windows drawn for one object (texture viewer, node inspector, shader editor) keep
// their identity from run to run, so imgui.ini brings back their places and stops growing.
#include "gl/ResourceManagerGroup.h"
#include "gl/Shader.h"
#include "gl/Texture2D.h"
#include "nodes/BaseNode.h"
#include "tests/gl/ImguiTest.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>
#include <vector>

using WindowIdentityTest = imguitest::ImguiTest;
using imguitest::windowsTitled;
using imguitest::windowTitled;

namespace {

class OpenNode : public BaseNode {
public:
    OpenNode() : BaseNode("probe->blur") { inspectorOpen = true; }
};

// What one run of the player builds: two parts with a texture and a shader of equal names
// each, a node, every window open. Each run makes its own objects at new addresses.
struct RunObjects {
    RunObjects() {
        for (const char* part : {"partA", "partB"}) {
            auto group = std::make_unique<ResourceManagerGroup>(part);
            Texture2D* texture = group->newTexture2D("color", GL_TEXTURE_2D);
            texture->create(0);
            texture->storage(1, GL_RGBA8, 4, 4);
            texture->getDisplaySettings().viewerOpen = true;
            Shader* shader = group->newFragmentShader("main");
            shader->create(0);
            shader->setEditorOpen(true);
            group->setViewOpen(true);
            groups.push_back(std::move(group));
            textures.push_back(texture);
        }
    }
    std::vector<std::unique_ptr<ResourceManagerGroup>> groups;
    std::vector<Texture2D*> textures;
    OpenNode node;
};

// A debug-interface context of one run, reading and writing imgui.ini in memory.
class PlayerRun {
public:
    explicit PlayerRun(const std::string& ini)
        : outer(ImGui::GetCurrentContext()), context(imguitest::newContext()) {
        ImGui::LoadIniSettingsFromMemory(ini.c_str(), ini.size());
    }
    ~PlayerRun() {
        ImGui::DestroyContext(context);
        ImGui::SetCurrentContext(outer);
    }

    // One frame: each part's texture entry and the node's entry in windows of their own, then
    // the parts' group windows with their shader editors.
    void frame(RunObjects& objects) {
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        for (std::size_t i = 0; i < objects.groups.size(); ++i) {
            ImGui::Begin(("view: " + objects.groups[i]->getName()).c_str());
            ImGui::SetNextItemOpen(true);
            objects.textures[i]->show();
            ImGui::End();
            objects.groups[i]->view(true);
        }
        ImGui::Begin("view: nodes");
        ImGui::SetNextItemOpen(true);
        objects.node.show();
        ImGui::End();
        ImGui::Render();
    }

    std::string ini() { return ImGui::SaveIniSettingsToMemory(); }

private:
    ImGuiContext* outer;
    ImGuiContext* context;
};

const char* const kTitles[] = {"texture: color", "edit shader: main", "node: probe->blur"};

} // namespace

TEST_F(WindowIdentityTest, WindowsKeepTheirPlacesAcrossRuns) {
    // Both runs' objects live at once, so the second run's are at other addresses.
    RunObjects first, second;
    std::string ini;
    std::vector<std::string> names;
    {
        PlayerRun run("");
        run.frame(first);
        // Objects of equal names at different places keep separate windows.
        EXPECT_EQ(windowsTitled("texture: color").size(), 2u);
        EXPECT_EQ(windowsTitled("edit shader: main").size(), 2u);
        float x = 100.0f;
        for (const char* title : kTitles) {
            for (ImGuiWindow* window : windowsTitled(title)) {
                ImGui::SetWindowPos(window->Name, ImVec2(x, 300.0f));
                names.push_back(window->Name);
                x += 40.0f;
            }
        }
        run.frame(first);
        ini = run.ini();
    }
    ASSERT_EQ(names.size(), 5u);

    PlayerRun run(ini);
    run.frame(second);
    run.frame(second);
    float x = 100.0f;
    for (const std::string& name : names) {
        ImGuiWindow* window = ImGui::FindWindowByName(name.c_str());
        ASSERT_NE(window, nullptr) << name << " is another window in the second run";
        EXPECT_EQ(window->Pos.x, x) << name;
        EXPECT_EQ(window->Pos.y, 300.0f) << name;
        x += 40.0f;
    }
    EXPECT_EQ(run.ini().size(), ini.size());
}

TEST_F(WindowIdentityTest, TheSameObjectKeepsOneWindowWhereverItIsDrawnFrom) {
    Texture2D texture("color");
    ASSERT_TRUE(texture.create(0) && texture.storage(1, GL_RGBA8, 4, 4));
    texture.getDisplaySettings().viewerOpen = true;
    plainFrame([&] {
        for (const char* place : {"view: partA", "node: probe->blur"}) {
            ImGui::Begin(place);
            ImGui::SetNextItemOpen(true);
            texture.show();
            ImGui::End();
        }
    });
    EXPECT_NE(windowTitled("texture: color"), nullptr);
}
