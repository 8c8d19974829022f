#pragma once

// Per-texture state of the texture viewer, applied by the debug-interface renderer.
struct TextureDisplaySettings {
    bool viewerOpen = false;
    float scale = 1.0f;
    bool fit = false;
    // The texture holds sRGB-encoded data: shown without the renderer's own gamma step.
    bool srgb = false;
    // Sampled with point filtering.
    bool point = false;
    int layer = 0;
};
