/*
 * Reads the ImGui ID of key once, then reuses the stored value.
 */
#include "gl/WindowIdentity.h"

#include <imgui.h>

std::string windowIdentity(unsigned& identity, const char* key) {
    if (identity == 0) {
        identity = ImGui::GetID(key);
    }
    return std::to_string(identity);
}
