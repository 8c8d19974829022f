/*
 * Builds the cloud of one named node from images listed in the demo script. The constructor
 * declares the slots and defaults barrel to true. The owner must then set out_vbo, out_vao and
 * numPoints before build. build reads them, loads the blue-noise and source images, runs
 * generateCloud, uploads the result and writes the point count to totalPoints.
 */
#include "nodes/ImageToClouds.h"

#include "gl/BufferObject.h"
#include "gl/DecodedImage.h"
#include "gl/VertexArray.h"
#include "nodes/CloudGeneration.h"
#include "runtime/DemoScript.h"

#include <cstdlib>
#include <random>
#include <variant>

namespace {

// Turns an empty optional into an exception, so a slot set with another kind throws instead of
// defaulting: setVariable("numPoints", 100) picks the int overload and makes build throw.
template <typename T> T strict(std::optional<T> value) {
    if (!value) {
        throw std::bad_variant_access();
    }
    return *value;
}

CloudImage view(const DecodedImage& image) {
    // Points at the image's own pixels; the view is valid only while that DecodedImage lives,
    // which covers the generateCloud call.
    return {static_cast<const std::uint8_t*>(image.data()), image.width(), image.height()};
}

} // namespace

ImageToClouds::ImageToClouds(const std::string& name)
    : BaseNode("imageToClouds->" + name), plainName(name) {
    declareVariable("in_texName", NodeValueType::String);
    declareOutput("out_vbo", NodeValueType::BufferObject);
    declareOutput("out_vao", NodeValueType::VertexArray);
    declareVariable("numPoints", NodeValueType::Unsigned);
    declareVariable("totalPoints", NodeValueType::Unsigned);
    declareVariable("radius", NodeValueType::Double);
    declareVariable("barrel", NodeValueType::Bool);
    setVariable("barrel", true);
}

ImageToClouds::~ImageToClouds() = default;

bool ImageToClouds::init() {
    return true;
}

bool ImageToClouds::build() {
    BufferObject* vbo = strict(getOutput<BufferObject*>("out_vbo"));
    VertexArray* vao = strict(getOutput<VertexArray*>("out_vao"));
    unsigned count = strict(getVariable<unsigned>("numPoints"));
    CloudSettings settings;
    settings.count = count;
    settings.barrel = getVariable<bool>("barrel").value_or(false);
    settings.radius = getVariable<double>("radius").value_or(2.0);

    // at() reads without adding null entries to the script, which is saved back later.
    const nlohmann::json& script = demoScript;
    // Both images load with row 0 at the bottom; the blue noise is only ever picked at random.
    DecodedImage blueNoise = DecodedImage::load(
        script.at("commonResources").at("textures").at("blueNoise").get<std::string>());
    if (!blueNoise) {
        return false;
    }
    DecodedImage source = DecodedImage::load(script.at("nodes")
                                                 .at("imageToClouds")
                                                 .at(plainName)
                                                 .at("textures")
                                                 .at(0)
                                                 .get<std::string>());
    if (!source) {
        return false;
    }

    std::random_device device;
    // Seeded per run, so depths and offsets change with each build, while the xy layout follows
    // std::rand, which is not seeded here.
    std::mt19937 engine(device());
    std::vector<CloudVertex> vertices =
        generateCloud(view(source), view(blueNoise), settings, engine, [] { return std::rand(); });

    setVariable("totalPoints", static_cast<unsigned>(vertices.size()));
    vbo->setData(vertices.data(), static_cast<GLsizeiptr>(vertices.size() * sizeof(CloudVertex)),
                 GL_STATIC_DRAW);
    vao->attachVertexBuffer<CloudVertex>(vbo);
    return true;
}
