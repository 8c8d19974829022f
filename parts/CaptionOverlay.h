#pragma once

#include "parts/Caption.h"

#include <glm/vec4.hpp>

#include <string>

// The pixel-font caption as the parts draw it: its tracks, its block of the "lame" window and
// the draw on textPixel into the bound framebuffer.

// Track values at the render time; NaN and out-of-range values are made safe here.
struct CaptionTracks {
    float size;
    float length;
    double fontString;
};

// Part-local caption settings that last the whole run.
struct CaptionSettings {
    int anchor = 4;    // "center"
    int alignment = 1; // "center"
    std::string text;  // the part's text value of the "lame" window
};

// Value of a sync track at the time; 0 before the sync client exists.
double captionTrack(const char* name, double time);

// Reads "starfield#font_size", "starfield#font_length" and "starfield#font_string".
CaptionTracks readCaptionTracks(double time);

// The second "lame" block of starfield and amigafield: "text", "origin", "align", "size"
// (0 to 60), "exposure" and the glitch controls. Call between the window's begin and end.
void captionLameBlock(CaptionSettings& settings, float& size);
// readCaptionTracks, then captionLameBlock on the tracks' size in its own "lame" window, which
// is ended whether or not it opened.
CaptionTracks readCaptionTracksWithLameBlock(CaptionSettings& settings, double time);

// Glitches (reading "starfield#font.gl"), adds the cursor, cuts to the typed length and draws
// `caption` on textPixel centred in a 100-unit-high orthographic frame.
void drawCaption(const std::string& caption, CaptionGlitchKind kind, double time,
                 const CaptionTracks& tracks, int alignment, int anchor);

// Colour, outline colour and outline thickness of textPixel for this frame.
void setCaptionColours(const glm::vec4& colour);
