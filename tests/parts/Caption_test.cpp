/*
 * Checks the caption helpers used by the parts. They cover the glitch step taken from time, the
 * character and index it picks, and how a track value decides whether and how often a character is
 * overwritten. They also cover the blinking cursor, track values turned into visible lengths, and
 * the choice between a part's own text and the fallback. composeCaption is checked too, which
 * types out text plus cursor and applies the glitch. Many cases feed NaN, infinities and huge
 * values and expect in-range results.
 */
#include "parts/Caption.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

const std::string starfieldText = "quillmere vs pellorin"; // 21 bytes
const std::string freedirText = ":: bottom right ::";      // 18 bytes
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Counts differing positions over a's length. The glitch overwrites in place, so both strings have
// the same size here.
std::size_t differences(const std::string& a, const std::string& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

TEST(CaptionGlitch, CharacterAndIndexAtGivenTimes) {
    struct Case {
        CaptionGlitchKind kind;
        double time;
        std::size_t length;
        std::size_t index;
        char character;
    };
    // For k = -1 the character is '0' + 20 = 'D', since -44 AND 63 is 20. The index is 2 because
    // 2^32 mod 21 is 4, and (4 - 44) mod 21 is 2.
    const Case cases[] = {
        // k = 0: '0' at index 0 for every caption.
        {CaptionGlitchKind::Starfield, 0.0, 21, 0, '0'},
        {CaptionGlitchKind::Wide, 0.0, 18, 0, '0'},
        {CaptionGlitchKind::Wide, 0.1, 18, 0, '0'},
        // k = 1: 4151 mod 111 = 44, character 48 + 44 (a backslash), index 44 mod 21.
        {CaptionGlitchKind::Starfield, 0.125, 21, 2, '\\'},
        // k = 1: p = 8251 (index 8251 mod 18 = 7), c = 3151 (3151 AND 63 = 15).
        {CaptionGlitchKind::Wide, 0.125, 18, 7, '?'},
        // k = -1: h = -44 keeps the dividend's sign; taken unsigned it is 2^32 - 44.
        {CaptionGlitchKind::Starfield, -0.125, 21, 2, char('0' + ((-44) & 63))},
    };
    for (const Case& c : cases) {
        CaptionGlitch glitch = captionGlitch(c.kind, c.time, c.length);
        EXPECT_EQ(glitch.index, c.index) << c.time;
        EXPECT_EQ(glitch.character, c.character) << c.time;
    }
}

TEST(CaptionGlitch, StepWrapsInsteadOfOverflowing) {
    // The step is time times 8, cut toward zero: 0.125 gives 1, -0.3 gives -2.4 and so -2, and
    // 2^28 s gives 2^31.
    EXPECT_EQ(captionGlitchStep(0.125), 1);
    EXPECT_EQ(captionGlitchStep(-0.3), -2);
    // 2^31 steps wrap to the most negative value, as 32-bit arithmetic does.
    EXPECT_EQ(captionGlitchStep(268435456.0), std::numeric_limits<std::int32_t>::min());
    // Non-finite times give step 0, and for any time the index stays within the text length.
    for (double t : {nan, inf, -inf})
        EXPECT_EQ(captionGlitchStep(t), 0) << t;
    for (double t : {1e300, -1e300, 3e9, nan, inf}) {
        EXPECT_LT(captionGlitch(CaptionGlitchKind::Wide, t, 18).index, 18u) << t;
        EXPECT_LT(captionGlitch(CaptionGlitchKind::Starfield, t, 21).index, 21u) << t;
    }
}

TEST(CaptionGlitch, CountDecidesWhetherOneCharacterChanges) {
    struct Case {
        double gl;
        std::size_t changed;
    };
    // 0.375 s is step 3, whose glitch character differs from the text at its index.
    const Case cases[] = {{0.0, 0}, {-1.0, 0}, {nan, 0},  {-inf, 0},
                          {0.2, 1}, {7.0, 1},  {1e30, 1}, {inf, 1}};
    // Any positive track value, infinity included, changes one character, while zero, negative
    // values and NaN change none. Step 3 at 0.375 s picks a character that differs from the text
    // there, so the change shows.
    for (const Case& c : cases) {
        std::string copy = freedirText;
        applyCaptionGlitch(copy, CaptionGlitchKind::Wide, 0.375, c.gl, [&] { return c.gl; });
        EXPECT_EQ(differences(copy, freedirText), c.changed) << c.gl;
    }
}

TEST(CaptionGlitch, RepeatFollowsTheTrackButIsBounded) {
    struct Case {
        double gl;
        int writes;
    };
    // The write count is the track value rounded up (0.2 and 1.0 give 1, 2.5 gives 3), capped at
    // maxCaptionGlitchWrites. The track is read once per write, so reads match writes.
    const Case cases[] = {{0.2, 1},
                          {1.0, 1},
                          {2.5, 3},
                          {7.0, 7},
                          {1e30, maxCaptionGlitchWrites},
                          {inf, maxCaptionGlitchWrites}};
    for (const Case& c : cases) {
        std::string copy = starfieldText;
        int reads = 0;
        int writes = applyCaptionGlitch(copy, CaptionGlitchKind::Starfield, 0.125, c.gl, [&] {
            ++reads;
            return c.gl;
        });
        EXPECT_EQ(writes, c.writes) << c.gl;
        EXPECT_EQ(reads, c.writes) << c.gl;
    }
}

TEST(CaptionGlitch, EmptyCaptionIsLeftAlone) {
    std::string empty;
    EXPECT_EQ(
        applyCaptionGlitch(empty, CaptionGlitchKind::Starfield, 0.125, 3.0, [] { return 3.0; }), 0);
    EXPECT_EQ(applyCaptionGlitch(empty, CaptionGlitchKind::Wide, 0.125, 3.0, [] { return 3.0; }),
              0);
    // Neither kind writes into an empty string, whatever the track says.
    EXPECT_TRUE(empty.empty());
    // Only the cursor remains to show.
    EXPECT_EQ(composeCaption("", CaptionGlitchKind::Starfield, 0.0, 30.0f, 1.0, [] { return 1.0; }),
              " ");
}

TEST(CaptionCursor, BlinksSpaceFirstWithAPeriodOfAThirdOfASecond) {
    struct Case {
        double time;
        char cursor;
    };
    // A space for the first sixth of each third of a second, then an underscore. 0.17 is past 1/6
    // s, 0.34 starts the next period, and 10.2 s is 30.6 periods in, in the second half. NaN and
    // infinity show a space.
    const Case cases[] = {{0.0, ' '},  {0.16, ' '}, {0.17, '_'}, {0.33, '_'},
                          {0.34, ' '}, {10.2, '_'}, {nan, ' '},  {inf, ' '}};
    for (const Case& c : cases)
        EXPECT_EQ(captionCursor(c.time), c.cursor) << c.time;
    for (double t : {1e300, -1e300, 4e9}) {
        char cursor = captionCursor(t);
        EXPECT_TRUE(cursor == ' ' || cursor == '_') << t;
    }
}

TEST(CaptionLength, TrackValuesBecomeSafeCounts) {
    struct Case {
        double track;
        std::size_t visible; // of a 21-byte text
    };
    // captionFloor clamps to at least 0.001 and at most FLT_MAX, and turns NaN into 0.001. The
    // visible length cuts that down to a whole count capped at the text length, so 5.9 gives 5 and
    // infinity gives 21.
    const Case cases[] = {{0.0, 0},   {-3.0, 0}, {0.99, 0}, {1.0, 1},  {5.9, 5},    {21.0, 21},
                          {22.5, 21}, {nan, 0},  {-inf, 0}, {inf, 21}, {1e300, 21}, {4e9, 21}};
    for (const Case& c : cases) {
        EXPECT_EQ(captionVisibleLength(21, captionFloor(c.track)), c.visible) << c.track;
    }
    EXPECT_FLOAT_EQ(captionFloor(0.0), 0.001f);
    EXPECT_FLOAT_EQ(captionFloor(nan), 0.001f);
    EXPECT_FLOAT_EQ(captionFloor(2.5), 2.5f);
    EXPECT_EQ(captionFloor(1e300), FLT_MAX);
    // A NaN length passed straight in still gives 0.
    EXPECT_EQ(captionVisibleLength(21, std::numeric_limits<float>::quiet_NaN()), 0u);
}

TEST(CaptionText, FontStringThreshold) {
    struct Case {
        double fontString;
        bool ownText;
    };
    // Values above 0.5 pick the part's own text. 0.5 itself, NaN and anything lower pick
    // starfieldFallbackCaption.
    const Case cases[] = {{0.5, false}, {0.51, true}, {1.0, true},   {7.0, true},
                          {0.0, false}, {nan, false}, {-inf, false}, {inf, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(starfieldCaptionText(c.fontString, starfieldText),
                  c.ownText ? starfieldText : std::string(starfieldFallbackCaption))
            << c.fontString;
    }
}

TEST(CaptionCompose, TypesOutWithCursorAndGlitch) {
    auto none = [] { return 0.0; };
    struct Case {
        double time;
        float length;
        double gl;
        std::string expected;
    };
    // The length counts the cursor too. 11 shows 11 bytes of the text, 22 shows all 21 and the
    // cursor, and 100 is capped there. At 0.2 s the cursor is '_' and the glitch step is 1.
    const Case cases[] = {
        {0.0, 0.001f, 0.0, ""},
        {0.0, 5.9f, 0.0, "quill"},
        // Past 10 the cursor is appended, and shows once the whole text does.
        {0.0, 11.0f, 0.0, "quillmere v"},
        {0.0, 22.0f, 0.0, "quillmere vs pellorin "},
        {0.2, 22.0f, 0.0, "quillmere vs pellorin_"},
        {0.2, 10.0f, 0.0, "quillmere "},
        // Step 1 writes a backslash at index 2.
        {0.2, 100.0f, 0.5, "qu\\llmere vs pellorin_"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(composeCaption(starfieldText, CaptionGlitchKind::Starfield, c.time, c.length,
                                 c.gl, none),
                  c.expected)
            << c.time << " " << c.length;
    }
}

} // namespace
