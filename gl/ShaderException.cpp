#include "gl/ShaderException.h"

#include "gl/Shader.h"
#include "gl/ShaderProgram.h"

#include <cstdio>

const char* ShaderException::what() const noexcept {
    if (!object) {
        return "shader object is nullptr";
    }
    try {
        // snprintf bounds the text to the buffer: longer logs are cut at 511 characters.
        if (kind == 0) {
            auto* shader = dynamic_cast<Shader*>(object);
            const std::string file = shader ? shader->getFileName() : std::string();
            const std::string log = shader ? shader->getInfoLog() : std::string();
            std::snprintf(message, sizeof(message), "unable to compile shader %s (%s):\n%s",
                          object->getName(), file.c_str(), log.c_str());
        } else {
            auto* program = dynamic_cast<ShaderProgram*>(object);
            const std::string log = program ? program->getInfoLog() : std::string();
            std::snprintf(message, sizeof(message), "unable to link program %s:\n%s",
                          object->getName(), log.c_str());
        }
    } catch (const std::exception&) {
        // what() must not throw; a log that cannot be allocated leaves the last text.
    }
    return message;
}
