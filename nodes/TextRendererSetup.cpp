#include "nodes/TextRenderer.h"

bool TextRenderer::init() {
    return false;
}
