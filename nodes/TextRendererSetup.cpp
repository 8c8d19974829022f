// Set-up of TextRenderer: its group, atlas texture, font descriptor, buffers and shaders.
#include "nodes/TextRenderer.h"

#include "gl/BufferObject.h"
#include "gl/ResourceManagerGroup.h"
#include "gl/Shader.h"
#include "gl/ShaderException.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture2D.h"
#include "gl/VertexArray.h"
#include "runtime/DemoScript.h"

#include <iostream>
#include <stdexcept>

namespace {

const char* const vertexSource = R"(
#version 450 core
layout(location = 0) in vec3 vPos;
layout(location = 1) in vec2 vTexCoord;

uniform mat4 MVP;
uniform vec2 g_oneOverAtlasResolution;
uniform vec2 scale;
out vec2 texCoord;

void main()
{
    gl_Position = MVP * vec4(vPos * vec3(scale, 1.), 1.0);
    texCoord = vTexCoord * g_oneOverAtlasResolution;
}  )";

// A string of the node's script section "textRenderer"/node/key. Looked up without operator[],
// which would insert null entries into the script (and so into a later save of it).
std::string scriptString(const std::string& node, const char* key) {
    auto fail = [&](const char* problem) {
        throw std::runtime_error("demo script \"" + scriptPath + "\": key \"textRenderer." + node +
                                 "." + key + "\" " + problem);
    };
    auto section = demoScript.find("textRenderer");
    if (section == demoScript.end() || !section->is_object())
        fail("not found");
    auto entry = section->find(node);
    if (entry == section->end() || !entry->is_object())
        fail("not found");
    auto value = entry->find(key);
    if (value == entry->end())
        fail("not found");
    if (!value->is_string())
        fail("is not a string");
    return value->get<std::string>();
}

} // namespace

bool TextRenderer::init() {
    group = rootGroup.newGroup(name);
    vbo = group->newBuffer("vbo", GL_ARRAY_BUFFER);
    vao = group->newVertexArray("vao");

    const std::string atlasFile = scriptString(plainName, "fontAtlas");
    const std::string descriptorFile = scriptString(plainName, "glyphDescriptor");
    const std::string fragmentFile = scriptString(plainName, "fragmentShader");

    texAtlas = group->newTexture2D("texAtlas", GL_TEXTURE_2D);
    texAtlas->create(0);
    texAtlas->setParameter(GL_TEXTURE_MIN_FILTER, GLint(GL_LINEAR_MIPMAP_LINEAR));
    texAtlas->setParameter(GL_TEXTURE_MAG_FILTER, GLint(GL_LINEAR));
    texAtlas->setParameter(GL_TEXTURE_WRAP_S, GLint(GL_CLAMP_TO_EDGE));
    texAtlas->setParameter(GL_TEXTURE_WRAP_T, GLint(GL_CLAMP_TO_EDGE));
    // An unreadable atlas leaves the texture without storage. The set-up still completes, so
    // a caller that goes on drawing samples nothing instead of using missing objects.
    const bool atlasLoaded = texAtlas->loadFromFile(atlasFile, true, false);

    loadFont(descriptorFile);

    vbo->create(0);
    vbo->setData(nullptr, 6 * sizeof(TextVertex), GL_DYNAMIC_DRAW);
    vao->create();
    vao->attachVertexBuffer<TextVertex>(vbo);

    vert = group->newVertexShader("vert");
    vert->create(0);
    vert->setSource(vertexSource);
    if (!vert->compile())
        throw ShaderException(0, vert);

    frag = group->newFragmentShader("frag");
    frag->create(0);
    frag->loadFromFile(fragmentFile);
    if (!frag->compile())
        throw ShaderException(0, frag);

    prog = group->newShaderProgram("prog");
    prog->create();
    prog->attach(vert);
    prog->attach(frag);
    if (!prog->link())
        throw ShaderException(1, prog);

    if (!atlasLoaded) {
        std::cerr << getName() << "::init() error: unable to load font atlas \"" << atlasFile
                  << "\" (key \"fontAtlas\")!" << std::endl;
        return false;
    }
    return true;
}
