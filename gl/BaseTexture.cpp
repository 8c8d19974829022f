/*
 * Draws the debug-interface entry for textures and renderbuffers. show() opens a tree node listing
 * the handle, target, size and format. For a Texture, it also adds a button that sets the display
 * settings' viewerOpen flag. While that flag is set, each show() call draws the viewer window,
 * whose widgets write straight into those settings, and the window's close button clears the flag.
 * The viewer hands ImGui the texture as a BaseTexture pointer for the renderer to bind.
 */
#include "gl/BaseTexture.h"

#include "gl/GlEnumNames.h"
#include "gl/Texture.h"
#include "gl/WindowIdentity.h"
#include "runtime/DemoWindow.h"

#include <imgui.h>

namespace {

// The texture viewer: the texture at a chosen scale, with its display settings. Only a Texture
// reaches it, since the renderer binds the image through Texture::bind.
void showViewer(Texture& texture) {
    TextureDisplaySettings& settings = texture.getDisplaySettings();
    const glm::ivec3 size = texture.getSize();
    const std::string title = std::string("texture: ") + texture.getName() + "##" +
                              windowIdentity(settings.viewerIdentity, "viewer");
    // Scopes widget IDs to this texture, so the sliders and checkboxes of two open viewers do not
    // share state; popped after End.
    ImGui::PushID(&texture);
    const glm::ivec4 rect = demoWindow.getRect();
    ImGui::SetNextWindowSize(ImVec2(0.7f * rect.z, 0.7f * rect.w), ImGuiCond_FirstUseEver);
    if (ImGui::Begin(title.c_str(), &settings.viewerOpen, ImGuiWindowFlags_HorizontalScrollbar)) {

        ImGui::Text("type: %s", enumText(textureTargetNames, texture.getTarget()).c_str());
        ImGui::SameLine();
        ImGui::Text("resolution: %dx%d", size.x, size.y);
        ImGui::SameLine();
        ImGui::Text("format: %s",
                    enumText(internalFormatNames, texture.getInternalFormat()).c_str());

        ImGui::SetNextItemWidth(0.4f * ImGui::GetContentRegionAvail().x);
        ImGui::SliderFloat("scale", &settings.scale, 0.25f, 4.0f, "%.2f",
                           ImGuiSliderFlags_Logarithmic);
        ImGui::SameLine();
        if (ImGui::Button("1:1")) {
            settings.scale = 1.0f;
        }
        ImGui::SameLine();
        ImGui::Checkbox("fit", &settings.fit);
        ImGui::SameLine();
        ImGui::Checkbox("srgb", &settings.srgb);
        ImGui::SameLine();
        ImGui::Checkbox("point", &settings.point);
        if (size.z > 1) {
            ImGui::SameLine();
            ImGui::SliderInt("layer", &settings.layer, 0, size.z - 1);
        }

        // A texture without storage has no size to fit: keep the scale.
        if (settings.fit && size.x > 0 && size.y > 0) {
            const ImVec2 region = ImGui::GetContentRegionAvail();
            // Fit takes the scale from the wider side of the free region: an 800x600 region and a
            // 256x128 texture give 800/256 = 3.125.
            settings.scale = region.x > region.y ? region.x / size.x : region.y / size.y;
        }
        // The id is taken as a BaseTexture pointer, the form the renderer expects for a
        // debug-interface texture id.
        BaseTexture* id = &texture;
        // The texture's bottom row at the bottom of the image.
        ImGui::Image(static_cast<ImTextureID>(id),
                     ImVec2(size.x * settings.scale, size.y * settings.scale), ImVec2(0.0f, 1.0f),
                     ImVec2(1.0f, 0.0f), ImVec4(1.0f, 1.0f, 1.0f, 1.0f),
                     ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    }
    // End is called whether or not Begin returned true, as ImGui requires.
    ImGui::End();
    ImGui::PopID();
}

} // namespace

BaseTexture::BaseTexture(GLenum target, std::string name)
    : BaseGLObject(std::move(name)), target(target) {}

bool BaseTexture::show() {
    // A collapsed node draws nothing and needs no TreePop; true is still returned.
    if (!ImGui::TreeNode(getName())) {
        return true;
    }
    ImGui::Text("handle: %d", handle);
    ImGui::Text("type: %s", enumText(textureTargetNames, target).c_str());
    ImGui::Text("resolution: %dx%d", size.x, size.y);
    ImGui::Text("format: %s", enumText(internalFormatNames, internalFormat).c_str());
    if (ImGui::TreeNode("props")) {
        ImGui::TreePop();
    }
    // A renderbuffer cannot be bound as an image: it gets no viewer.
    if (auto* texture = dynamic_cast<Texture*>(this)) {
        if (ImGui::Button("show")) {
            displaySettings.viewerOpen = true;
        }
        if (displaySettings.viewerOpen) {
            showViewer(*texture);
        }
    }
    ImGui::TreePop();
    return true;
}

// The base gives an empty string; it is virtual for subclasses to override.
std::string BaseTexture::getSizeString() {
    return {};
}
