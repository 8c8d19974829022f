/*
 * Reads a distance-field font descriptor from JSON into FontDescriptor. load opens and parses the
 * file and hands the tree to read, which takes the atlas, metrics and glyphs objects in that order
 * through DescriptorReader. Every lookup there checks presence and type, and throws
 * std::runtime_error with a dotted path such as "glyphs[3].planeBounds.left". Fields are assigned
 * as they are read, so a throw part way leaves earlier fields updated and the glyph table partly
 * filled. glyph then serves lookups, falling back to code point 32.
 */
#include "nodes/FontDescriptor.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace {

// Reads keys with their path, so an error says which key of which file is at fault.
class DescriptorReader {
public:
    explicit DescriptorReader(const std::string& file) : file(file) {}

    const nlohmann::json& object(const nlohmann::json& parent, const std::string& path,
                                 const char* key) const {
        const nlohmann::json& value = at(parent, path, key);
        if (!value.is_object())
            fail(join(path, key), "is not an object");
        return value;
    }
    const nlohmann::json& array(const nlohmann::json& parent, const std::string& path,
                                const char* key) const {
        const nlohmann::json& value = at(parent, path, key);
        if (!value.is_array())
            fail(join(path, key), "is not an array");
        return value;
    }
    double number(const nlohmann::json& parent, const std::string& path, const char* key) const {
        const nlohmann::json& value = at(parent, path, key);
        if (!value.is_number())
            fail(join(path, key), "is not a number");
        // get<double> also accepts integer JSON, since is_number covers both kinds.
        return value.get<double>();
    }
    long long integer(const nlohmann::json& parent, const std::string& path,
                      const char* key) const {
        const nlohmann::json& value = at(parent, path, key);
        // Some writers store every number with a fraction ("64.0"); a whole one still counts.
        if (value.is_number_float()) {
            const double number = value.get<double>();
            // Only whole values pass, and only below 2^53 (about 9.007e15), where every integer is
            // exact in a double and fits a long long; e.g. 64.0 gives 64 and 64.5 fails.
            if (number != std::trunc(number) || std::fabs(number) > 9.0e15)
                fail(join(path, key), "is not an integer");
            return static_cast<long long>(number);
        }
        if (!value.is_number_integer())
            fail(join(path, key), "is not an integer");
        return value.get<long long>();
    }
    std::string string(const nlohmann::json& parent, const std::string& path,
                       const char* key) const {
        const nlohmann::json& value = at(parent, path, key);
        if (!value.is_string())
            fail(join(path, key), "is not a string");
        return value.get<std::string>();
    }
    // Reads the four edges of a bounds object into left, bottom, right, top.
    void bounds(const nlohmann::json& parent, const std::string& path, const char* key,
                float* edges) const {
        const nlohmann::json& box = object(parent, path, key);
        std::string boxPath = join(path, key);
        // The order matches the edges array that callers unpack: 0 left, 1 bottom, 2 right, 3 top.
        const char* names[4] = {"left", "bottom", "right", "top"};
        for (int i = 0; i < 4; ++i)
            edges[i] = static_cast<float>(number(box, boxPath, names[i]));
    }

    // e.g. glyph descriptor "font.json": key "atlas.width" is not an integer.
    [[noreturn]] void fail(const std::string& key, const char* problem) const {
        throw std::runtime_error("glyph descriptor \"" + file + "\": key \"" + key + "\" " +
                                 problem);
    }

    static std::string join(const std::string& path, const char* key) {
        // e.g. join("", "atlas") gives "atlas" and join("atlas", "size") gives "atlas.size".
        return path.empty() ? std::string(key) : path + "." + key;
    }

private:
    const nlohmann::json& at(const nlohmann::json& parent, const std::string& path,
                             const char* key) const {
        auto it = parent.find(key);
        if (it == parent.end())
            fail(join(path, key), "not found");
        return *it;
    }

    // A reference to the caller's string, so the reader must not outlive the `file` passed in,
    // which holds within read().
    const std::string& file;
};

} // namespace

void FontDescriptor::load(const std::string& file) {
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("glyph descriptor \"" + file + "\": cannot be opened");
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& error) {
        // Parse errors are rethrown as runtime_error, so every failure of load has one type and
        // names the file.
        throw std::runtime_error("glyph descriptor \"" + file + "\": " + error.what());
    }
    read(document, file);
}

void FontDescriptor::read(const nlohmann::json& document, const std::string& file) {
    DescriptorReader reader(file);
    if (!document.is_object())
        throw std::runtime_error("glyph descriptor \"" + file + "\": not a JSON object");

    const nlohmann::json& atlas = reader.object(document, "", "atlas");
    distanceRange = reader.number(atlas, "atlas", "distanceRange");
    size = reader.number(atlas, "atlas", "size");
    width = static_cast<int>(reader.integer(atlas, "atlas", "width"));
    height = static_cast<int>(reader.integer(atlas, "atlas", "height"));
    // Any value but "bottom", "top" included, leaves yOriginBottom false; a non-string still
    // throws.
    yOriginBottom = reader.string(atlas, "atlas", "yOrigin") == "bottom";

    const nlohmann::json& metrics = reader.object(document, "", "metrics");
    emSize = reader.number(metrics, "metrics", "emSize");
    lineHeight = reader.number(metrics, "metrics", "lineHeight");
    ascender = reader.number(metrics, "metrics", "ascender");
    descender = reader.number(metrics, "metrics", "descender");
    underlineY = reader.number(metrics, "metrics", "underlineY");
    underlineThickness = reader.number(metrics, "metrics", "underlineThickness");

    const nlohmann::json& list = reader.array(document, "", "glyphs");
    // Cleared before the loop, so a second read replaces the table rather than merging into it.
    glyphs.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& entry = list[i];
        std::string path = "glyphs[" + std::to_string(i) + "]";
        if (!entry.is_object())
            reader.fail(path, "is not an object");
        FontGlyph glyph;
        auto codePoint = static_cast<std::uint32_t>(reader.integer(entry, path, "unicode"));
        glyph.advance = reader.number(entry, path, "advance");
        // Bounds are optional per glyph; without them the fields keep their zero defaults, giving
        // an empty quad.
        if (entry.contains("planeBounds")) {
            float edges[4];
            reader.bounds(entry, path, "planeBounds", edges);
            glyph.planeLeft = edges[0];
            glyph.planeBottom = edges[1];
            glyph.planeRight = edges[2];
            glyph.planeTop = edges[3];
        }
        if (entry.contains("atlasBounds")) {
            float edges[4];
            reader.bounds(entry, path, "atlasBounds", edges);
            glyph.atlasLeft = edges[0];
            glyph.atlasBottom = edges[1];
            glyph.atlasRight = edges[2];
            glyph.atlasTop = edges[3];
        }
        // A repeated code point keeps the later entry.
        glyphs[codePoint] = glyph;
    }
}

const FontGlyph& FontDescriptor::glyph(std::uint32_t codePoint) {
    auto it = glyphs.find(codePoint);
    if (it != glyphs.end())
        return it->second;
    // operator[] inserts a zeroed space glyph the first time, which is why the method is not
    // const; std::map keeps the returned reference valid across later inserts.
    return glyphs[32];
}
