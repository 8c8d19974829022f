#pragma once

#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

// Readable names of GL enums for the debug views. Looked up with the subscript operator, so a
// value missing from a table is added to it with a null text: print it through enumText.
extern std::unordered_map<GLenum, const char*> bufferTargetNames;
extern std::unordered_map<GLenum, const char*> internalFormatNames;
extern std::unordered_map<GLenum, const char*> shaderTypeNames;
extern std::unordered_map<GLenum, const char*> textureTargetNames;

// The table's text for value, or a placeholder holding the value in hexadecimal when the table
// has none (a null text must never reach a "%s").
std::string enumText(std::unordered_map<GLenum, const char*>& table, GLenum value);
