/*
 * Builds each frame's caption from track values. A time step, hashed through wrapped 32-bit
 * products, picks one character and one position to overwrite. A blinking cursor is appended once
 * the typed length passes 10, and the result is cut to the typed length. composeCaption runs these
 * steps in that order on a copy, so the cursor counts towards the visible length and the caller's
 * text is untouched. Non-finite and out-of-range inputs are mapped to fixed values before use.
 */
#include "parts/Caption.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

std::int32_t captionGlitchStep(double time) {
    double step = std::trunc(time * 8.0);
    if (!std::isfinite(step)) {
        return 0;
    }
    // Exact for whole doubles; the remainder fits int64, whose conversion to uint32 wraps.
    auto wrapped = static_cast<std::int64_t>(std::fmod(step, 4294967296.0));
    // For time 1.3 the step is 10. Past 2^31 / 8 seconds the step wraps to negative values, as
    // 32-bit signed arithmetic would.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(wrapped));
}

namespace {

// Signed 32-bit product with wrap-around, then a remainder with the sign of the dividend.
std::int32_t wrappedProductMod(std::int32_t k, std::int32_t factor, std::int32_t modulus) {
    auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(k) *
                                             static_cast<std::uint32_t>(factor));
    // The remainder is negative whenever the wrapped product is, so it is reinterpreted as
    // unsigned before being used as an index.
    return product % modulus;
}

} // namespace

CaptionGlitch captionGlitch(CaptionGlitchKind kind, double time, std::size_t textLength) {
    std::int32_t k = captionGlitchStep(time);
    std::int32_t position;
    std::int32_t code;
    if (kind == CaptionGlitchKind::Starfield) {
        // Example: step 2 gives 8302 % 111 = 88 for both the position and the code, so the
        // character is '0' + (88 & 63) = 'H', written at 88 % textLength.
        position = code = wrappedProductMod(k, 4151, 111);
    } else {
        position = wrappedProductMod(k, 8251, 11321);
        code = wrappedProductMod(k, 3151, 12411);
    }
    // A negative position becomes a large unsigned value before the modulo, so the index is always
    // below textLength; textLength must be non-zero.
    auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(position)) % textLength;
    return {index, static_cast<char>('0' + (code & 63))};
}

int applyCaptionGlitch(std::string& text, CaptionGlitchKind kind, double time, double gl,
                       const std::function<double()>& readGlAgain) {
    // !(gl > 0.0) also rejects NaN, and the empty check returns before captionGlitch would take a
    // modulo by zero.
    if (text.empty() || !(gl > 0.0)) {
        return 0;
    }
    CaptionGlitch glitch = captionGlitch(kind, time, text.size());
    int writes = 0;
    do {
        text[glitch.index] = glitch.character;
        ++writes;
        // Without a callback gl keeps its value. For example, gl = 2.5 gives three writes of the
        // same character, stopping when writes reaches 3.
        gl = readGlAgain ? readGlAgain() : gl;
    } while (gl > writes && writes < maxCaptionGlitchWrites);
    return writes;
}

char captionCursor(double time) {
    double tick = std::trunc(time * 60.0);
    if (!std::isfinite(tick)) {
        return ' ';
    }
    // At 60 ticks a second, ticks 0 to 9 show ' ' and 10 to 19 show '_'. Time 0.2 gives tick 12,
    // so '_'. Negative ticks give a negative remainder and so ' '.
    return std::fmod(tick, 20.0) < 10.0 ? ' ' : '_';
}

float captionFloor(double value) {
    if (std::isnan(value) || value < 0.001) {
        return 0.001f;
    }
    // Positive infinity clamps to FLT_MAX instead of becoming float infinity.
    return static_cast<float>(std::min(value, static_cast<double>(FLT_MAX)));
}

std::size_t captionVisibleLength(std::size_t textLength, float length) {
    if (std::isnan(length) || length < 0.0f) {
        return 0;
    }
    if (static_cast<double>(length) >= static_cast<double>(textLength)) {
        return textLength;
    }
    // The length is truncated, so a length of 7.9 shows 7 bytes.
    return static_cast<std::size_t>(length);
}

std::string starfieldCaptionText(double fontString, const std::string& textValue) {
    // The comparison is made on the float the track value narrows to; NaN fails it.
    bool above = fontString > 0.5 && static_cast<float>(std::min(fontString, 1.0)) > 0.5f;
    return above ? textValue : std::string(starfieldFallbackCaption);
}

std::string composeCaption(const std::string& text, CaptionGlitchKind kind, double time,
                           float length, double gl, const std::function<double()>& readGlAgain) {
    std::string copy = text;
    applyCaptionGlitch(copy, kind, time, gl, readGlAgain);
    if (length > 10.0f) {
        copy += captionCursor(time);
    }
    // The cursor is appended before cutting. A length of 12.5 on a 12-character text appends the
    // cursor, then keeps 12 bytes, so the cursor stays hidden.
    copy.resize(captionVisibleLength(copy.size(), length));
    return copy;
}
