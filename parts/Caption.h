#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Rules of the pixel-font caption that starfield, amigafield and freedir type over their scene:
// the glitched character, the blinking cursor and the typed-out length. Track values can be
// anything an editor or a damaged track file holds, so every rule is defined for NaN, infinity
// and huge values.

// Which hash picks the glitched character: the starfield's, or the one amigafield and freedir
// share.
enum class CaptionGlitchKind { Starfield, Wide };

struct CaptionGlitch {
    std::size_t index;
    char character;
};

// The starfield caption while "starfield#font_string" is at most 0.5.
constexpr const char* starfieldFallbackCaption = "...running out of sprites....";

// A glitch rewrites one character; repeating the same write changes nothing, so the re-read
// count is capped instead of following a huge or infinite track value.
constexpr int maxCaptionGlitchWrites = 16;

// trunc(t * 8) as a 32-bit signed step, wrapping like 32-bit arithmetic; 0 when not finite.
std::int32_t captionGlitchStep(double time);

// Character and index of this moment's glitch in a text of the given (non-zero) length.
CaptionGlitch captionGlitch(CaptionGlitchKind kind, double time, std::size_t textLength);

// Writes the glitch while gl is above the writes made so far, reading gl again after each
// write (at most maxCaptionGlitchWrites writes). An empty text is left alone. Returns the writes.
int applyCaptionGlitch(std::string& text, CaptionGlitchKind kind, double time, double gl,
                       const std::function<double()>& readGlAgain);

// ' ' for the first 1/6 s of every 1/3 s, '_' for the rest.
char captionCursor(double time);

// max(value, 0.001) as float: NaN gives 0.001, values past the float range saturate.
float captionFloor(double value);

// Number of leading bytes shown for a typed-out length (from captionFloor).
std::size_t captionVisibleLength(std::size_t textLength, float length);

// The starfield's caption: its text value above 0.5 of "starfield#font_string", else the
// fallback text.
std::string starfieldCaptionText(double fontString, const std::string& textValue);

// Working copy of the caption for one frame: glitch, cursor past length 10, visible part.
std::string composeCaption(const std::string& text, CaptionGlitchKind kind, double time,
                           float length, double gl, const std::function<double()>& readGlAgain);
