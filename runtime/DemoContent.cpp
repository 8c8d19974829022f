#include "runtime/Demo.h"

// The content (text renderers, post-processing chain, parts) joins the runtime here.

bool Demo::initTextRenderers() {
    return true;
}

bool Demo::initParts() {
    return true;
}

bool Demo::renderEffector(double) {
    return true;
}

void Demo::deleteParts() {
    parts.clear();
}
