/*
 * Connects the caption rules to the sync tracks, the debug window and the text renderer. The
 * tracks are sampled once per frame, and the debug block may then overwrite the sampled size for
 * that frame. drawCaption composes the visible string and draws it with whatever colours
 * setCaptionColours last set on textPixel. All three tracks are read under the starfield names,
 * whichever part draws.
 */
#include "parts/CaptionOverlay.h"

#include "nodes/PostfxChain.h"
#include "nodes/TextRenderer.h"
#include "parts/PartTail.h"
#include "runtime/DemoWindow.h"
#include "runtime/sync/Rocket.h"

#include <glm/gtc/matrix_transform.hpp>
#include <imgui.h>

double captionTrack(const char* name, double time) {
    // Without a sync client every track reads 0, which captionFloor turns into a size and length
    // of 0.001.
    return syncRocket ? syncRocket->getValue(name, time) : 0.0;
}

CaptionTracks readCaptionTracks(double time) {
    CaptionTracks tracks;
    tracks.size = captionFloor(captionTrack("starfield#font_size", time));
    tracks.length = captionFloor(captionTrack("starfield#font_length", time));
    tracks.fontString = captionTrack("starfield#font_string", time);
    return tracks;
}

void captionLameBlock(CaptionSettings& settings, float& size) {
    static const char* const origins[] = {"top left",    "top center",    "top right",
                                          "left",        "center",        "right",
                                          "bottom left", "bottom center", "bottom right"};
    static const char* const alignments[] = {"left", "center", "right"};
    lameTextControl(settings.text);
    ImGui::Combo("origin", &settings.anchor, origins, IM_ARRAYSIZE(origins));
    ImGui::Combo("align", &settings.alignment, alignments, IM_ARRAYSIZE(alignments));
    ImGui::SliderFloat("size", &size, 0.0f, 60.0f, "%.3f");
    lameExposureControl(postfxChain.exposure);
    lameGlitchControls();
}

CaptionTracks readCaptionTracksWithLameBlock(CaptionSettings& settings, double time) {
    CaptionTracks tracks = readCaptionTracks(time);
    if (beginLameWindow()) {
        // The slider edits the returned size, not the track, so an edit lasts one frame and the
        // next read replaces it.
        captionLameBlock(settings, tracks.size);
    }
    // End is called even when Begin returned false, as ImGui requires for every Begin.
    endLameWindow();
    return tracks;
}

void setCaptionColours(const glm::vec4& colour) {
    if (textPixel) {
        textPixel->setVariable("color", colour);
        textPixel->setVariable("outlineColor", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        textPixel->setVariable("outlineThickness", 0.4f);
    }
}

void drawCaption(const std::string& caption, CaptionGlitchKind kind, double time,
                 const CaptionTracks& tracks, int alignment, int anchor) {
    // The lambda captures the time by value, so the first read and every re-read after a glitch
    // write sample the same moment.
    auto readGl = [time] { return captionTrack("starfield#font.gl", time); };
    std::string shown = composeCaption(caption, kind, time, tracks.length, readGl(), readGl);
    float a = demoWindow.getAspect();
    // The frame spans 100 units vertically and 100 times the aspect horizontally, centred on the
    // origin, so text placed at the origin is centred on screen.
    glm::mat4 mvp = glm::orthoRH_ZO(-50.0f * a, 50.0f * a, -50.0f, 50.0f, 0.0f, 1.0f);
    if (textPixel) {
        // The single size value is used for both axes.
        textPixel->drawText(shown, glm::vec3(0.0f), glm::vec2(tracks.size), mvp, alignment, anchor);
    }
}
