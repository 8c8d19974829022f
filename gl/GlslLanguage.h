#pragma once

#include "platform/texteditor/TextEditor.h"

// The GLSL language definition of the shader editor: built once on first use (thread-safe),
// never changed afterwards; each editor takes a copy.
const TextEditor::LanguageDefinition& glslLanguageDefinition();
