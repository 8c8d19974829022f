#include "runtime/Demo.h"

#include "gl/ResourceManagerGroup.h"
#include "nodes/TextRenderer.h"

// The content (text renderers, post-processing chain, parts) joins the runtime here.

bool Demo::initTextRenderers() {
    // Attached to the root group, which does not own nodes; they live as long as the process.
    for (TextRenderer** renderer : {&textSans, &textPixel}) {
        const char* name = renderer == &textSans ? "textSans" : "textPixel";
        *renderer = new TextRenderer(name);
        rootGroup.attachNode(name, *renderer);
        (*renderer)->init();
    }
    return true;
}

bool Demo::initParts() { return true; }

bool Demo::renderEffector(double) { return true; }

void Demo::deleteParts() { parts.clear(); }
