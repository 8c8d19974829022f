#pragma once

// The effector's index-to-part table: the order of "main#part", not the build order.
inline constexpr const char* effectorPartNames[8] = {
    "starfield", "rings", "zq47video", "amigafield", "freedir", "metaballs", "twister", "greets"};

// Part index for a "main#part" value, truncated toward zero; NaN and values beyond the int
// range give -1, which draws no part.
int partIndexFromTrack(double value);

// The part name for an index, or nullptr outside 0 to 7.
const char* effectorPartName(int index);
