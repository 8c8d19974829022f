#pragma once

// Per-texture state of the texture viewer, applied by the debug-interface renderer.
struct TextureDisplaySettings {
    bool viewerOpen = false;
    // The viewer window's identity (windowIdentity), 0 until it is first drawn.
    unsigned viewerIdentity = 0;
    float scale = 1.0f;
    bool fit = false;
    // The texture holds sRGB-encoded data: shown without the renderer's own gamma step.
    bool srgb = false;
    // Sampled with point filtering.
    bool point = false;
    int layer = 0;
};
