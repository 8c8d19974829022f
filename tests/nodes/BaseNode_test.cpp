/*
 * Tests the typed value maps of BaseNode. They pin the alternative order of NodeValue, and they
 * check that a variable reads back only as the kind it was stored with, never converted. They also
 * check that declared types are kept apart from set values, that resources and ranges replace
 * earlier entries of any kind, and that reads of unknown names add nothing. ProbeNode lifts the
 * protected maps into public view, so a test can see what each call changed.
 */
#include "nodes/BaseNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Exposes the maps so the tests can see what a call changed.
class ProbeNode : public BaseNode {
public:
    // getName gives this exact string back, as the declarations test checks.
    ProbeNode() : BaseNode("probe->node") {}
    using BaseNode::inputs;
    using BaseNode::outputs;
    using BaseNode::ranges;
    using BaseNode::variables;
};

TEST(NodeValue, AlternativeOrderAndDefaults) {
    // Stored values and the inspector depend on these indices.
    struct Case {
        NodeValue value;
        std::size_t index;
    };
    // The cases skip indices: vec2 is 6 and vec4 is 8, so 7 lies between them, and ivec2 is 9
    // while mat2 is 12. A default NodeValue holds alternative 0, a bool that is false.
    const Case cases[] = {
        {NodeValue{}, 0},
        {NodeValue{true}, 0},
        {NodeValue{1}, 1},
        {NodeValue{1u}, 2},
        {NodeValue{std::int64_t{-5}}, 3},
        {NodeValue{std::uint64_t{5}}, 4},
        {NodeValue{0.5}, 5},
        {NodeValue{glm::vec2(1)}, 6},
        {NodeValue{glm::vec4(1)}, 8},
        {NodeValue{glm::ivec2(1)}, 9},
        {NodeValue{glm::mat2(1)}, 12},
        {NodeValue{glm::mat4x3(1)}, 16},
        {NodeValue{std::string("s")}, 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.index(), c.index);
    EXPECT_FALSE(std::get<bool>(NodeValue{}));
    EXPECT_EQ(NodeResource{}.index(), 0u);
    EXPECT_EQ(std::get<Texture*>(NodeResource{}), nullptr);
    // The enum agrees with the variant index for Float (5), but a string is alternative 17 while
    // NodeValueType::String is 18. So the two numberings are not interchangeable for every kind.
    EXPECT_EQ(static_cast<int>(NodeValueType::Float), 5);
    EXPECT_EQ(static_cast<int>(NodeValueType::String), 18);
    EXPECT_EQ(static_cast<int>(NodeValueType::Framebuffer), 22);
    EXPECT_EQ(sizeof(NodeValueType), sizeof(int));
}

TEST(BaseNode, VariablesAreReadBackWithoutConversion) {
    ProbeNode node;
    // The float 0.5f is read back as a double, so floats are stored in the double alternative.
    node.setVariable("half", 0.5f);
    node.setVariable("int", 64);
    node.setVariable("uint", 7u);
    node.setVariable("flag", true);
    node.setVariable("v2", glm::vec2(1, 2));
    // A string literal is stored as std::string, which is the only kind it can be read back as.
    node.setVariable("text", "literal");
    node.setVariable("changing", 3);
    // Setting a name again replaces both its value and its kind: int 3 becomes double 0.25.
    node.setVariable("changing", 0.25f);

    // What each read gives: the stored value for its own kind, nothing for any other.
    EXPECT_EQ(node.getVariable<double>("half"), 0.5);
    // getVariable returns an optional that is empty when the stored alternative differs from the
    // one asked for; no int/double conversion happens.
    EXPECT_FALSE(node.getVariable<int>("half"));
    EXPECT_FALSE(node.getVariable<double>("int"));
    // An empty result falls back through value_or, here to 9.0.
    EXPECT_EQ(node.getVariable<double>("int").value_or(9.0), 9.0);
    EXPECT_EQ(node.getVariable<int>("int"), 64);
    EXPECT_FALSE(node.getVariable<int>("uint"));
    EXPECT_EQ(node.getVariable<unsigned>("uint"), 7u);
    EXPECT_EQ(node.getVariable<bool>("flag"), true);
    EXPECT_EQ(node.getVariable<glm::vec2>("v2"), glm::vec2(1, 2));
    EXPECT_EQ(node.getVariable<std::string>("text"), "literal");
    EXPECT_FALSE(node.getVariable<bool>("text"));
    EXPECT_EQ(node.getVariable<double>("changing"), 0.25);
    EXPECT_FALSE(node.getVariable<int>("changing"));
    // A float is widened exactly, not rounded through decimal.
    node.setVariable("third", 1.0f / 3.0f);
    EXPECT_EQ(node.getVariable<double>("third"), static_cast<double>(1.0f / 3.0f));

    // Reads of unknown names create nothing.
    const auto before = node.variables.size();
    EXPECT_FALSE(node.getVariable<double>("missing"));
    EXPECT_FALSE(node.getInput<Texture*>("missing"));
    EXPECT_FALSE(node.getOutput<Framebuffer*>("missing"));
    EXPECT_EQ(node.variables.size(), before);
    EXPECT_TRUE(node.inputs.empty());
    EXPECT_TRUE(node.outputs.empty());
}

TEST(BaseNode, DeclarationsAndSettingAreIndependent) {
    ProbeNode node;
    node.declareVariable("speed", NodeValueType::Int);
    // The second declaration replaces the first, so one entry is left, of type Float.
    node.declareVariable("speed", NodeValueType::Float);
    node.setVariable("undeclared", 1.5);
    EXPECT_EQ(node.getVariableTypes()->size(), 1u);
    EXPECT_EQ(node.getVariableTypes()->at("speed"), NodeValueType::Float);
    // Declaring gives no value, and setting a name does not declare it.
    EXPECT_FALSE(node.getVariable<double>("speed"));
    EXPECT_EQ(node.getVariable<double>("undeclared"), 1.5);

    node.declareInput("in_tex", NodeValueType::Texture);
    node.declareOutput("out_fb", NodeValueType::Framebuffer);
    EXPECT_EQ(node.getInputTypes()->at("in_tex"), NodeValueType::Texture);
    EXPECT_EQ(node.getOutputTypes()->at("out_fb"), NodeValueType::Framebuffer);
    EXPECT_STREQ(node.getName(), "probe->node");
    // A plain BaseNode fails both init and process.
    EXPECT_FALSE(node.init());
    EXPECT_FALSE(node.process(1.0));
}

TEST(BaseNode, ResourcesReplaceAnyKindAndReadOnlyTheirOwn) {
    ProbeNode node;
    // These fake addresses are only stored and compared, never dereferenced.
    auto* texture = reinterpret_cast<Texture*>(0x10);
    auto* framebuffer = reinterpret_cast<Framebuffer*>(0x20);
    node.setOutput("out", texture);
    EXPECT_EQ(node.getOutput<Texture*>("out"), texture);
    EXPECT_FALSE(node.getOutput<Framebuffer*>("out"));
    // An output of one resource kind is replaced by another, and the old kind then reads as empty.
    node.setOutput("out", framebuffer);
    EXPECT_FALSE(node.getOutput<Texture*>("out"));
    EXPECT_EQ(node.getOutput<Framebuffer*>("out"), framebuffer);
    node.setInput("in", texture);
    EXPECT_EQ(node.getInput<Texture*>("in"), texture);
}

TEST(BaseNode, RangesStoreTheVariablesKindAndReplace) {
    ProbeNode node;
    node.setRange("gain", true, 0.0f, 2.0f, 1.0f);
    // The float bounds are stored as doubles, which is alternative 5.
    ASSERT_EQ(node.ranges.at("gain").min.index(), 5u);
    EXPECT_EQ(std::get<double>(node.ranges.at("gain").max), 2.0);
    // A second setRange of the same name replaces the bounds and the power; it adds no entry.
    node.setRange("gain", true, 1.0f, 128.0f, 2.0f);
    EXPECT_EQ(node.ranges.size(), 1u);
    EXPECT_EQ(std::get<double>(node.ranges.at("gain").min), 1.0);
    EXPECT_EQ(node.ranges.at("gain").power, 2.0f);

    node.setRange("tint", true, glm::vec4(0), glm::vec4(1), 1.0f);
    EXPECT_EQ(std::get<glm::vec4>(node.ranges.at("tint").max), glm::vec4(1));
    // Vector bounds keep their own alternatives, vec4 and ivec2.
    node.setRange("size", true, glm::ivec2(1), glm::ivec2(64), 1.0f);
    EXPECT_EQ(std::get<glm::ivec2>(node.ranges.at("size").max), glm::ivec2(64));
    // Ranges are kept apart from the variables they bound.
    EXPECT_TRUE(node.variables.empty());
}

} // namespace
