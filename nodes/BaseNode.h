#pragma once

#include "nodes/NodeValue.h"

#include <glm/glm.hpp>

#include <map>
#include <optional>
#include <string>

class ResourceManagerGroup;

// Base of every render node: named inputs and outputs pointing at GL objects it does not own,
// typed variables with optional slider ranges, a class-prefixed name and an inspector window.
// Declared and set entries are independent: a name can be set without being declared.
class BaseNode {
public:
    // `name` is the full name: the subclass's prefix already joined to the owner's name.
    explicit BaseNode(const std::string& name);
    BaseNode(const BaseNode&) = delete;
    BaseNode& operator=(const BaseNode&) = delete;

    virtual ~BaseNode();
    virtual bool init();
    virtual const char* getName();
    virtual bool process(double time);
    // Resource-tree entry with the button that opens the inspector.
    virtual bool show();
    // Inspector window, shown while inspectorOpen is set.
    virtual bool showInspector();
    virtual std::map<std::string, NodeValueType>* getInputTypes();
    virtual std::map<std::string, NodeValueType>* getOutputTypes();
    virtual std::map<std::string, NodeValueType>* getVariableTypes();

    // A later declaration of the same name replaces the earlier one.
    void declareInput(std::string name, NodeValueType type);
    void declareOutput(std::string name, NodeValueType type);
    void declareVariable(std::string name, NodeValueType type);

    // Setters create the entry when absent and replace whatever it held; they never fail.
    bool setInput(std::string name, Texture* value);
    bool setOutput(std::string name, Texture* value);
    bool setOutput(std::string name, BufferObject* value);
    bool setOutput(std::string name, VertexArray* value);
    bool setOutput(std::string name, Framebuffer* value);

    bool setVariable(std::string name, bool value);
    bool setVariable(std::string name, int value);
    bool setVariable(std::string name, unsigned value);
    // Stored as double.
    bool setVariable(std::string name, float value);
    bool setVariable(std::string name, double value);
    bool setVariable(std::string name, glm::vec2 value);
    bool setVariable(std::string name, glm::vec3 value);
    bool setVariable(std::string name, glm::vec4 value);
    bool setVariable(std::string name, glm::ivec2 value);
    bool setVariable(std::string name, std::string value);
    // Without it a string literal would silently pick the bool overload.
    bool setVariable(std::string name, const char* value);

    // Float bounds are stored as doubles, like float variables.
    bool setRange(std::string name, bool enabled, float min, float max, float power);
    bool setRange(std::string name, bool enabled, double min, double max, float power);
    bool setRange(std::string name, bool enabled, glm::ivec2 min, glm::ivec2 max, float power);
    bool setRange(std::string name, bool enabled, glm::vec3 min, glm::vec3 max, float power);
    bool setRange(std::string name, bool enabled, glm::vec4 min, glm::vec4 max, float power);

    // Getters never create entries and never convert: a name never set, or holding another
    // kind, gives an empty optional and the caller's value_or supplies the fallback.
    template <typename P> std::optional<P> getInput(const std::string& name) const {
        return findAs<P>(inputs, name);
    }
    template <typename P> std::optional<P> getOutput(const std::string& name) const {
        return findAs<P>(outputs, name);
    }
    template <typename T> std::optional<T> getVariable(const std::string& name) const {
        return findAs<T>(variables, name);
    }

protected:
    template <typename T, typename Map>
    static std::optional<T> findAs(const Map& map, const std::string& name) {
        auto it = map.find(name);
        if (it == map.end())
            return std::nullopt;
        if (const T* value = std::get_if<T>(&it->second))
            return *value;
        return std::nullopt;
    }

    std::map<std::string, NodeResource> inputs;
    std::map<std::string, NodeValueType> inputTypes;
    std::map<std::string, NodeResource> outputs;
    std::map<std::string, NodeValueType> outputTypes;
    std::map<std::string, NodeValue> variables;
    std::map<std::string, NodeValueType> variableTypes;
    std::map<std::string, NodeValueRange> ranges;
    std::string name;
    bool initialized = false;
    bool inspectorOpen = false;
    // The inspector window's identity (windowIdentity), 0 until it is first drawn.
    unsigned inspectorIdentity = 0;
    // The node's own subgroup of rootGroup, made by the subclass's init; owned by the tree.
    ResourceManagerGroup* group = nullptr;
};
