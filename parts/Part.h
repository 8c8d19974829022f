#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

class ResourceManagerGroup;

// One effect of the production: built once from its "demoparts" section, then drawn whenever
// the effector picks it, ending through the shared post-processing tail.
class Part {
public:
    explicit Part(std::string name);
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
    virtual ~Part() = default;

    // Builds the part's group, framebuffers, stages and nodes; throws on a broken resource.
    virtual bool init(nlohmann::json& section);
    // Draws one frame into the framebuffer bound on entry.
    virtual bool render(double time);

    const char* getName() const { return name.c_str(); }

protected:
    std::string name;
    // Starfield, amigafield and freedir keep their group here, the other parts in a field of
    // their own.
    ResourceManagerGroup* group = nullptr;
};
