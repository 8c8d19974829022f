/*
 * Holds a node's name and its name-keyed tables: the declared input, output and variable types,
 * plus the current inputs, outputs, variables and value ranges. Declarations and setters insert or
 * overwrite by name, so a repeated name keeps only its last value, and every setter returns true.
 * init and process return false unless a derived node replaces them, while both display methods
 * draw nothing and return true. The type getters hand out pointers into the node's own maps, which
 * stay valid while the node lives.
 */
#include "nodes/BaseNode.h"

#include <utility>

BaseNode::BaseNode(const std::string& name) : name(name) {}

BaseNode::~BaseNode() = default;

// Returns false, so a node that does not override it reports failure.
bool BaseNode::init() {
    return false;
}

// The pointer stays valid until the name changes or the node is destroyed.
const char* BaseNode::getName() {
    return name.c_str();
}

// The time argument is unused here; a base node processes nothing and returns false.
bool BaseNode::process(double) {
    return false;
}

// The inspector belongs to the debug interface and is filled in with it.
bool BaseNode::show() {
    return true;
}

bool BaseNode::showInspector() {
    return true;
}

std::map<std::string, NodeValueType>* BaseNode::getInputTypes() {
    return &inputTypes;
}

std::map<std::string, NodeValueType>* BaseNode::getOutputTypes() {
    return &outputTypes;
}

std::map<std::string, NodeValueType>* BaseNode::getVariableTypes() {
    return &variableTypes;
}

void BaseNode::declareInput(std::string name, NodeValueType type) {
    inputTypes[std::move(name)] = type;
}

void BaseNode::declareOutput(std::string name, NodeValueType type) {
    outputTypes[std::move(name)] = type;
}

void BaseNode::declareVariable(std::string name, NodeValueType type) {
    variableTypes[std::move(name)] = type;
}

// The pointer is stored as given, including a null pointer.
bool BaseNode::setInput(std::string name, Texture* value) {
    inputs[std::move(name)] = value;
    return true;
}

bool BaseNode::setOutput(std::string name, Texture* value) {
    outputs[std::move(name)] = value;
    return true;
}

bool BaseNode::setOutput(std::string name, BufferObject* value) {
    outputs[std::move(name)] = value;
    return true;
}

bool BaseNode::setOutput(std::string name, VertexArray* value) {
    outputs[std::move(name)] = value;
    return true;
}

bool BaseNode::setOutput(std::string name, Framebuffer* value) {
    outputs[std::move(name)] = value;
    return true;
}

bool BaseNode::setVariable(std::string name, bool value) {
    variables[std::move(name)] = value;
    return true;
}

bool BaseNode::setVariable(std::string name, int value) {
    variables[std::move(name)] = value;
    return true;
}

bool BaseNode::setVariable(std::string name, unsigned value) {
    variables[std::move(name)] = value;
    return true;
}

// The value is widened to double, so float and double variables are stored as one type.
bool BaseNode::setVariable(std::string name, float value) {
    variables[std::move(name)] = static_cast<double>(value);
    return true;
}

bool BaseNode::setVariable(std::string name, double value) {
    variables[std::move(name)] = value;
    return true;
}

bool BaseNode::setVariable(std::string name, glm::vec2 value) {
    variables[std::move(name)] = value;
    return true;
}

bool BaseNode::setVariable(std::string name, glm::vec3 value) {
    variables[std::move(name)] = value;
    return true;
}

bool BaseNode::setVariable(std::string name, glm::vec4 value) {
    variables[std::move(name)] = value;
    return true;
}

bool BaseNode::setVariable(std::string name, glm::ivec2 value) {
    variables[std::move(name)] = value;
    return true;
}

bool BaseNode::setVariable(std::string name, std::string value) {
    variables[std::move(name)] = std::move(value);
    return true;
}

// Without this overload a string literal would convert to bool, because that standard conversion
// is preferred over constructing a std::string.
bool BaseNode::setVariable(std::string name, const char* value) {
    return setVariable(std::move(name), std::string(value));
}

// The bounds are widened to double as in setVariable, while power stays float.
bool BaseNode::setRange(std::string name, bool enabled, float min, float max, float power) {
    return setRange(std::move(name), enabled, static_cast<double>(min), static_cast<double>(max),
                    power);
}

bool BaseNode::setRange(std::string name, bool enabled, double min, double max, float power) {
    ranges[std::move(name)] = NodeValueRange{enabled, min, max, power};
    return true;
}

bool BaseNode::setRange(std::string name, bool enabled, glm::ivec2 min, glm::ivec2 max,
                        float power) {
    ranges[std::move(name)] = NodeValueRange{enabled, min, max, power};
    return true;
}

bool BaseNode::setRange(std::string name, bool enabled, glm::vec3 min, glm::vec3 max, float power) {
    ranges[std::move(name)] = NodeValueRange{enabled, min, max, power};
    return true;
}

bool BaseNode::setRange(std::string name, bool enabled, glm::vec4 min, glm::vec4 max, float power) {
    ranges[std::move(name)] = NodeValueRange{enabled, min, max, power};
    return true;
}
