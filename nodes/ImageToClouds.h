#pragma once

#include "nodes/BaseNode.h"

#include <string>

// Builds a sprite cloud from the image "nodes"."imageToClouds".<name>."textures"[0] of the
// demo script, jittered by the shared blue-noise image, into the vertex buffer and vertex
// array its owner sets as "out_vbo" and "out_vao". It draws nothing and owns no resources.
class ImageToClouds : public BaseNode {
public:
    explicit ImageToClouds(const std::string& name);
    ~ImageToClouds() override;

    bool init() override;
    // Fills the buffer and vertex array once; false when an image cannot be read. Throws
    // std::bad_variant_access when "out_vbo", "out_vao" or "numPoints" were not set with their
    // kind, and the JSON library's errors for missing script keys.
    virtual bool build();

    const std::string& getPlainName() const { return plainName; }

private:
    std::string plainName;
};
