#pragma once

#include <string>

// The identity of a debug window drawn for one object (a texture viewer, a node inspector, a
// shader editor), as text to follow "##" or "###" in its title. It is taken from the place in
// the debug interface (windows, tabs and tree nodes, by their labels) where the window is first
// drawn, and kept in `identity` (0 until then): the same object gets the same identity in every
// run, so imgui.ini gives its window back its place instead of gaining an entry per run, and
// objects of equal names, which sit at different places, keep separate windows. Needs an ImGui
// frame. `key` tells apart the windows drawn from one place, such as the shader editors of one
// group.
std::string windowIdentity(unsigned& identity, const char* key);
