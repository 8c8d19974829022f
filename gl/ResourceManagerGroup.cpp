/*
 * Keeps one name-keyed map of owned raw pointers per kind of GL wrapper, one of subgroups and one
 * of linked render nodes, and draws them as a debug view. Every new* call goes through create,
 * which throws runtime_error for a taken name. Every delete* call goes through deleteEntry, which
 * throws for a missing or null entry. Names are unique per map only, so a texture and a shader may
 * share one. view draws the tab bar, then every shader editor, then each open subgroup window,
 * recursively.
 */
#include "gl/ResourceManagerGroup.h"

#include "nodes/BaseNode.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "gl/BufferObject.h"
#include "gl/Framebuffer.h"
#include "gl/PostfxStage.h"
#include "gl/Sampler.h"
#include "gl/Shader.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/Texture1D.h"
#include "gl/Texture2D.h"
#include "gl/Texture3D.h"
#include "gl/TextureCube.h"
#include "gl/VertexArray.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

// Every error has one shape: fail("newVBO", "root", ": VBO ", "quad", " already exist!") throws
// the text ResourceManagerGroup::newVBO(): root: VBO "quad" already exist!
[[noreturn]] void fail(const char* operation, const std::string& group, const char* kind,
                       const std::string& object, const char* tail) {
    throw std::runtime_error(std::string("ResourceManagerGroup::") + operation + "(): " + group +
                             kind + "\"" + object + "\"" + tail);
}

template <class Stored>
void checkFree(const std::map<std::string, Stored*>& map, const char* operation,
               const std::string& group, const char* kind, const std::string& name) {
    // A name held even by a null pointer counts as taken.
    if (map.count(name))
        fail(operation, group, kind, name, " already exist!");
}

// Builds an object under a free name and stores it; for a taken name nothing is constructed and
// the map is unchanged.
template <class Stored, class Build>
auto create(std::map<std::string, Stored*>& map, const char* operation, const std::string& group,
            const char* kind, const std::string& name, Build build) {
    checkFree(map, operation, group, kind, name);
    auto object = build();
    auto* made = object.get();
    // emplace comes before release: if emplace throws, the unique_ptr still owns the object and
    // deletes it, and the map gains no entry.
    map.emplace(name, made);
    object.release();
    return made;
}

// Finds the entry to remove; a missing or null entry throws and leaves the map as it was.
template <class Stored>
typename std::map<std::string, Stored*>::iterator
findEntry(std::map<std::string, Stored*>& map, const char* operation, const std::string& group,
          const char* kind, const std::string& name) {
    auto it = map.find(name);
    if (it == map.end())
        fail(operation, group, kind, name, " doesn't exist!");
    // Only attachNode can store a null here, since every create path stores a freshly built
    // object.
    if (!it->second)
        fail(operation, group, kind, name, " is nullptr!");
    return it;
}

template <class Stored>
void deleteEntry(std::map<std::string, Stored*>& map, const char* operation,
                 const std::string& group, const char* kind, const std::string& name) {
    auto it = findEntry(map, operation, group, kind, name);
    // The pointer is copied out first because erase invalidates the iterator.
    Stored* object = it->second;
    map.erase(it);
    delete object;
}

// Null entries are deleted harmlessly. Clearing afterwards lets the group be filled again. It is
// never applied to nodes, which the group does not own.
template <class Stored> void deleteAll(std::map<std::string, Stored*>& map) {
    for (auto& [key, object] : map)
        delete object;
    map.clear();
}

} // namespace

ResourceManagerGroup::ResourceManagerGroup(const char* name) : name(name) {}

ResourceManagerGroup::ResourceManagerGroup(std::string name) : name(std::move(name)) {}

ResourceManagerGroup::~ResourceManagerGroup() {
    deleteEverything();
}

// Subgroups go last, so each subgroup's own contents are deleted after this group's objects.
void ResourceManagerGroup::deleteEverything() {
    deleteAll(vbos);
    deleteAll(ebos);
    deleteAll(otherBuffers);
    deleteAll(vaos);
    deleteAll(shaders);
    deleteAll(programs);
    deleteAll(textures);
    deleteAll(framebuffers);
    deleteAll(postfxStages);
    deleteAll(samplers);
    deleteAll(subgroups);
}

// The new subgroup's view starts closed. It opens once its tree node in the subgroups tab is
// expanded.
ResourceManagerGroup* ResourceManagerGroup::newGroup(std::string name) {
    return create(subgroups, "newGroup", this->name, ": subgroup ", name,
                  [&] { return std::make_unique<ResourceManagerGroup>(name); });
}

BufferObject* ResourceManagerGroup::newBuffer(std::string name, GLenum target) {
    return create(otherBuffers, "newBuffer", this->name, ": buffer ", name,
                  [&] { return std::make_unique<BufferObject>(target, name); });
}

BufferObject* ResourceManagerGroup::newVBO(std::string name) {
    return create(vbos, "newVBO", this->name, ": VBO ", name,
                  [&] { return std::make_unique<BufferObject>(GL_ARRAY_BUFFER, name); });
}

BufferObject* ResourceManagerGroup::newEBO(std::string name) {
    return create(ebos, "newEBO", this->name, ": EBO ", name,
                  [&] { return std::make_unique<BufferObject>(GL_ARRAY_BUFFER, name); });
}

VertexArray* ResourceManagerGroup::newVertexArray(std::string name) {
    return create(vaos, "newVertexArray", this->name, ": VAO ", name,
                  [&] { return std::make_unique<VertexArray>(name); });
}

Shader* ResourceManagerGroup::newShader(std::string name, GLenum type) {
    return create(shaders, "newShader", this->name, ": shader ", name,
                  [&] { return std::make_unique<Shader>(type, name); });
}

// These forward to newShader, so all shader kinds share one map and one namespace of names.
Shader* ResourceManagerGroup::newVertexShader(std::string name) {
    return newShader(std::move(name), GL_VERTEX_SHADER);
}

Shader* ResourceManagerGroup::newFragmentShader(std::string name) {
    return newShader(std::move(name), GL_FRAGMENT_SHADER);
}

Shader* ResourceManagerGroup::newGeometryShader(std::string name) {
    return newShader(std::move(name), GL_GEOMETRY_SHADER);
}

Shader* ResourceManagerGroup::newComputeShader(std::string name) {
    return newShader(std::move(name), GL_COMPUTE_SHADER);
}

ShaderProgram* ResourceManagerGroup::newShaderProgram(std::string name) {
    return create(programs, "newShaderProgram", this->name, ": shader program ", name,
                  [&] { return std::make_unique<ShaderProgram>(name); });
}

// Every texture kind goes into the one textures map as a Texture*, so a Texture2D and a
// TextureCube cannot share a name.
Texture* ResourceManagerGroup::newTexture(std::string name, GLenum target) {
    return create(textures, "newTexture", this->name, ": texture ", name,
                  [&] { return std::make_unique<Texture>(target, name); });
}

Texture1D* ResourceManagerGroup::newTexture1D(std::string name, GLenum) {
    return create(textures, "newTexture1D", this->name, ": texture ", name,
                  [&] { return std::make_unique<Texture1D>(name); });
}

Texture2D* ResourceManagerGroup::newTexture2D(std::string name, GLenum target) {
    return create(textures, "newTexture2D", this->name, ": texture ", name,
                  [&] { return std::make_unique<Texture2D>(target, name); });
}

Texture3D* ResourceManagerGroup::newTexture3D(std::string name, GLenum target) {
    return create(textures, "newTexture3D", this->name, ": texture ", name,
                  [&] { return std::make_unique<Texture3D>(target, name); });
}

TextureCube* ResourceManagerGroup::newTextureCube(std::string name, GLenum target) {
    return create(textures, "newTextureCube", this->name, ": texture ", name,
                  [&] { return std::make_unique<TextureCube>(target, name); });
}

Framebuffer* ResourceManagerGroup::newFramebuffer(std::string name) {
    return create(framebuffers, "newFramebuffer", this->name, ": framebuffer ", name,
                  [&] { return std::make_unique<Framebuffer>(name); });
}

Sampler* ResourceManagerGroup::newSampler(std::string name) {
    return create(samplers, "newSampler", this->name, ": samplers ", name,
                  [&] { return std::make_unique<Sampler>(name); });
}

PostfxStage* ResourceManagerGroup::newPostfxStage(std::string name) {
    return create(postfxStages, "newPostfxStage", this->name, ": postfx stage ", name,
                  [&] { return std::make_unique<PostfxStage>(name); });
}

// A null node is accepted and stored. The nodes tab skips it, and detachNode then throws for its
// name.
BaseNode* ResourceManagerGroup::attachNode(std::string name, BaseNode* node) {
    checkFree(nodes, "attachNode", this->name, ": nodes stage ", name);
    nodes.emplace(std::move(name), node);
    return node;
}

void ResourceManagerGroup::detachNode(std::string name) {
    // findEntry throws first for a missing or null name, so erase always gets a valid iterator.
    nodes.erase(findEntry(nodes, "detachNode", this->name, ": nodes stage ", name));
}

void ResourceManagerGroup::deleteGroup(std::string name) {
    deleteEntry(subgroups, "deleteGroup", this->name, ": subgroup ", name);
}

void ResourceManagerGroup::deleteBuffer(std::string name) {
    deleteEntry(otherBuffers, "deleteBuffer", this->name, ": buffer ", name);
}

void ResourceManagerGroup::deleteVBO(std::string name) {
    deleteEntry(vbos, "deleteVBO", this->name, ": VBO ", name);
}

void ResourceManagerGroup::deleteEBO(std::string name) {
    deleteEntry(ebos, "deleteEBO", this->name, ": EBO ", name);
}

void ResourceManagerGroup::deleteVertexArray(std::string name) {
    deleteEntry(vaos, "deleteVertexArray", this->name, ": vertex array ", name);
}

void ResourceManagerGroup::deleteShader(std::string name) {
    deleteEntry(shaders, "deleteShader", this->name, ": shader ", name);
}

void ResourceManagerGroup::deleteShaderProgram(std::string name) {
    deleteEntry(programs, "deleteShaderProgram", this->name, ": shader program ", name);
}

void ResourceManagerGroup::deleteTexture(std::string name) {
    deleteEntry(textures, "deleteTexture", this->name, ": texture ", name);
}

void ResourceManagerGroup::deleteFramebuffer(std::string name) {
    deleteEntry(framebuffers, "deleteFramebuffer", this->name, ": framebuffer ", name);
}

void ResourceManagerGroup::deleteSampler(std::string name) {
    deleteEntry(samplers, "deleteSampler", this->name, ": sampler ", name);
}

void ResourceManagerGroup::deletePostfxStage(std::string name) {
    deleteEntry(postfxStages, "deletePostfxStage", this->name, ": postfx stage ", name);
}

namespace {

// One tab listing a map's objects through `entry`; skipped when the map is empty.
template <typename Map, typename Entry> void tab(const char* label, Map& map, Entry entry) {
    // EndTabItem must be called only after BeginTabItem returned true. Returning here keeps
    // ImGui's begin/end calls paired.
    if (map.empty() || !ImGui::BeginTabItem(label)) {
        return;
    }
    // The count includes null entries, which are not listed.
    ImGui::Text("%d elements", static_cast<int>(map.size()));
    for (auto& [key, object] : map) {
        if (object != nullptr) {
            entry(key, object);
        }
    }
    ImGui::EndTabItem();
}

// Where a view of the given size goes when ImGui has no place for it yet: centred at the top
// or, where a shown view already lies, a title bar further down and right, so that no view
// covers another exactly.
ImVec2 newViewPlace(const ImVec2& size) {
    // Each move is one frame height plus spacing, so a view placed over another leaves the title
    // bar of the one beneath visible.
    const float step = ImGui::GetFrameHeightWithSpacing();
    // A display 1280 wide and a view 800 wide give x = floor(0.5 × 480) = 240, with y = 10.
    ImVec2 place(std::floor(0.5f * (ImGui::GetIO().DisplaySize.x - size.x)), 10.0f);
    // The scan restarts after each move, since the new place may match a view checked earlier. It
    // ends after a full pass finds no shown view starting exactly there.
    for (bool taken = true; taken;) {
        taken = false;
        for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            // WasActive counts views shown last frame, so views not yet begun this frame still
            // hold their place.
            if ((window->Active || window->WasActive) &&
                std::string_view(window->Name).starts_with("view: ") && window->Pos.x == place.x &&
                window->Pos.y == place.y) {
                place = ImVec2(place.x + step, place.y + step);
                taken = true;
                break;
            }
        }
    }
    return place;
}

} // namespace

bool ResourceManagerGroup::view(bool asWindow) {
    if (asWindow) {
        // A closed window returns before anything, so its shader editors and subgroups are not
        // drawn either.
        if (!viewOpen) {
            return true;
        }
        // A place and size kept in imgui.ini win. A new view is sized to keep clear of the
        // timeline at the bottom of a small window.
        const std::string title = "view: " + name;
        // A window already created in this run skips the placement search. FirstUseEver still
        // leaves a window restored from imgui.ini where it was.
        if (ImGui::FindWindowByName(title.c_str()) == nullptr) {
            const ImVec2 display = ImGui::GetIO().DisplaySize;
            // Width is the display width minus 20, clamped to 200..800. Height is the display
            // height minus 110, clamped to 100..400. A 1280 by 720 display gives 800 by 400; a 600
            // by 400 display gives 580 by 290.
            const ImVec2 size(std::min(800.0f, std::max(200.0f, display.x - 20.0f)),
                              std::min(400.0f, std::max(100.0f, display.y - 110.0f)));
            ImGui::SetNextWindowPos(newViewPlace(size), ImGuiCond_FirstUseEver);
            ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
        }
        // The close button clears viewOpen. End below is called whatever Begin returns, as ImGui
        // requires.
        ImGui::Begin(title.c_str(), &viewOpen, 0);
    }
    if (ImGui::BeginTabBar("", 0)) {
        // This generic lambda serves every map's pointer type, each of which needs only a show
        // method.
        auto show = [](const std::string&, auto* object) { object->show(); };
        tab("VBOs", vbos, show);
        tab("EBOs", ebos, show);
        tab("other buffers", otherBuffers, show);
        tab("VAOs", vaos, show);
        tab("shaders", shaders, show);
        tab("textures", textures, show);
        tab("samplers", samplers, show);
        tab("framebuffers", framebuffers, show);
        tab("postfx stages", postfxStages, show);
        tab("nodes", nodes, show);
        // An open tree node opens the subgroup's own window, drawn below.
        tab("subgroups", subgroups, [](const std::string& key, ResourceManagerGroup* group) {
            // While this tab is shown, the node's open state sets the subgroup window's state
            // every frame. Collapsing the node closes the window; an expanded node reopens a
            // window closed by its button.
            const bool open = ImGui::TreeNode(key.c_str());
            group->setViewOpen(open);
            if (open) {
                ImGui::TreePop();
            }
        });
        ImGui::EndTabBar();
    }
    if (asWindow) {
        ImGui::End();
    }
    // Under the group's name: the editors of equal-named shaders of two groups stay apart.
    ImGui::PushID(name.c_str());
    for (auto& [key, shader] : shaders) {
        if (shader != nullptr) {
            // Drawn after End, outside the view window, whichever tab is selected.
            shader->showEditor();
        }
    }
    ImGui::PopID();
    // Each subgroup decides from its own viewOpen whether to draw, then recurses into its own
    // subgroups.
    for (auto& [key, group] : subgroups) {
        if (group != nullptr) {
            group->view(true);
        }
    }
    // False means the view was drawn, the opposite of the closed-window return.
    return false;
}
