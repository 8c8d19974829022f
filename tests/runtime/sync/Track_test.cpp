/*
 * Checks what a track returns for the interpolation kind of each segment, how its row-0 key
 * behaves, and the order in which its keys are listed. The tests expect a fresh track to hold one
 * key at row 0 before any key is set. Replacing that key changes it, and deleting it resets it to
 * a step key of value 0. makeTrack builds each track by calling setKey once for each row/key pair.
 */
#include "runtime/sync/Track.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace {

using sync::Interpolation;
using sync::Track;
using sync::TrackKey;

// Keys store their kind as a plain int32, so these codes sit beside values with no kind, such as 7
// and 9, that the tests also set.
constexpr auto step = static_cast<std::int32_t>(Interpolation::Step);
constexpr auto linear = static_cast<std::int32_t>(Interpolation::Linear);
constexpr auto smooth = static_cast<std::int32_t>(Interpolation::Smooth);
constexpr auto ramp = static_cast<std::int32_t>(Interpolation::Ramp);

Track makeTrack(std::initializer_list<std::pair<std::uint32_t, TrackKey>> keys) {
    Track track;
    for (const auto& [row, key] : keys) {
        track.setKey(row, key);
    }
    return track;
}

TEST(SyncTrack, ValuesFollowTheInterpolationOfEachSegment) {
    struct Case {
        std::string what;
        Track track;
        double row;
        double expected;
    };
    Track fresh;
    // The row-0 key's kind decides the one segment up to the step key of 3.0 at row 10. At row 5,
    // linear gives 1 + 2 * 0.5 = 2 and ramp gives 1 + 2 * 0.25 = 1.5. At row 2.5, smooth takes t =
    // 0.25 to 0.0625 * (3 - 0.5) = 0.15625, which gives 1.3125.
    auto pair = [](std::int32_t kind) { return makeTrack({{0, {1.0, kind}}, {10, {3.0, step}}}); };
    const Case cases[] = {
        {"fresh track at row 0", fresh, 0.0, 0.0},
        {"fresh track later", fresh, 1234.5, 0.0},
        {"linear midpoint", pair(linear), 5.0, 2.0},
        {"smooth midpoint", pair(smooth), 5.0, 2.0},
        {"smooth quarter", pair(smooth), 2.5, 1.3125},
        {"ramp midpoint", pair(ramp), 5.0, 1.5},
        {"step at the first key", pair(step), 0.0, 1.0},
        {"step just before the next key", pair(step), 9.999, 1.0},
        {"step on the next key", pair(step), 10.0, 3.0},
        {"unknown kind reads as linear", pair(7), 5.0, 2.0},
        {"past the last key", pair(linear), 11.0, 3.0},
        {"far past the last key", pair(linear), 4294967295.0, 3.0},
        {"negative row", pair(linear), -0.5, 0.0},
        {"negative row on a set row-0 key", pair(step), -1e-9, 0.0},
        {"implicit row-0 key is step", makeTrack({{10, {5.0, linear}}}), 9.5, 0.0},
        {"on a key set without row 0", makeTrack({{10, {5.0, linear}}}), 10.0, 5.0},
        {"after a key set without row 0", makeTrack({{10, {5.0, linear}}}), 20.0, 5.0},
        {"between two set keys", makeTrack({{10, {5.0, linear}}, {20, {7.0, step}}}), 15.0, 6.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.track.getValue(c.row), c.expected) << c.what;
    }
}

TEST(SyncTrack, RowZeroKeyCanBeReplacedAndDeletingItResetsIt) {
    Track track;
    // A fresh track already holds its row-0 key, so deleting that key leaves the count at one.
    EXPECT_EQ(track.getKeyCount(), 1u);
    track.deleteKey(0);
    EXPECT_EQ(track.getKeyCount(), 1u);

    track.setKey(0, {4.0, linear});
    track.setKey(8, {6.0, step});
    EXPECT_EQ(track.getKeyCount(), 2u);
    // The value runs linearly from 4 at row 0 to 6 at row 8, so row 4, half way, reads 5.
    EXPECT_DOUBLE_EQ(track.getValue(4.0), 5.0);

    track.deleteKey(8);
    track.deleteKey(3); // no key there
    // Deleting rows that hold no key, up to the highest row, changes nothing.
    track.deleteKey(0xFFFFFFFFu);
    ASSERT_EQ(track.getKeyCount(), 1u);
    EXPECT_DOUBLE_EQ(track.getValue(100.0), 4.0);

    // Deleted, the row-0 key is a new track's again.
    track.deleteKey(0);
    ASSERT_EQ(track.getKeyCount(), 1u);
    EXPECT_DOUBLE_EQ(track.getKey(0).value, 0.0);
    EXPECT_EQ(track.getKey(0).interpolation, step);
    EXPECT_DOUBLE_EQ(track.getValue(0.0), 0.0);
    EXPECT_DOUBLE_EQ(track.getValue(100.0), 0.0);
}

TEST(SyncTrack, KeysAreListedInRowOrder) {
    // The keys are set out of order, and the row-0 key comes from the track itself, which makes
    // four. Each set value is row / 10, and the implicit key's value is 0.
    Track track = makeTrack({{30, {3.0, ramp}}, {10, {1.0, linear}}, {20, {2.0, 9}}});
    auto keys = track.getKeys();
    ASSERT_EQ(keys.size(), 4u);
    const double rows[] = {0, 10, 20, 30};
    const std::int32_t kinds[] = {step, linear, 9, ramp};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].row, rows[i]);
        EXPECT_EQ(keys[i].value, rows[i] / 10.0);
        EXPECT_EQ(keys[i].interpolation, kinds[i]);
    }
}

} // namespace
