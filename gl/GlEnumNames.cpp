/*
 * Defines the GL enum name tables at static initialisation, along with enumText, which prints a
 * table's text or a hexadecimal placeholder. internalFormatNames and textureTargetNames spell each
 * constant by its own identifier through DEMO_GL_NAME, while bufferTargetNames and shaderTypeNames
 * hold short descriptions. enumText takes its table by non-const reference because the subscript
 * lookup may insert into it, so the tables cannot be const.
 */
#include "gl/GlEnumNames.h"

#include <cstdio>

// Each entry named after its own GL constant.
#define DEMO_GL_NAME(e)                                                                            \
    { e, #e }

// Short descriptions keyed by buffer target; BufferObject::show prints from it.
std::unordered_map<GLenum, const char*> bufferTargetNames = {
    {GL_ARRAY_BUFFER, "vertex buffer"},
    {GL_ELEMENT_ARRAY_BUFFER, "element"},
    {GL_COPY_READ_BUFFER, "copy read"},
    {GL_COPY_WRITE_BUFFER, "copy write"},
    {GL_PIXEL_UNPACK_BUFFER, "pixel unpack"},
    {GL_PIXEL_PACK_BUFFER, "pixel pack"},
    {GL_QUERY_BUFFER, "query buffer"},
    {GL_TEXTURE_BUFFER, "texture buffer"},
    {GL_TRANSFORM_FEEDBACK_BUFFER, "transform feedback"},
    {GL_UNIFORM_BUFFER, "uniform buffer"},
    {GL_DRAW_INDIRECT_BUFFER, "draw indirect buffer"},
    {GL_ATOMIC_COUNTER_BUFFER, "atomic counter"},
    {GL_DISPATCH_INDIRECT_BUFFER, "dispatch indirect"},
    {GL_SHADER_STORAGE_BUFFER, "shader storage"},
};

// The sized colour internal formats of OpenGL 4.5; depth and stencil formats are not here.
std::unordered_map<GLenum, const char*> internalFormatNames = {
    DEMO_GL_NAME(GL_R8),          DEMO_GL_NAME(GL_R8_SNORM),   DEMO_GL_NAME(GL_R16),
    DEMO_GL_NAME(GL_R16_SNORM),   DEMO_GL_NAME(GL_RG8),        DEMO_GL_NAME(GL_RG8_SNORM),
    DEMO_GL_NAME(GL_RG16),        DEMO_GL_NAME(GL_RG16_SNORM), DEMO_GL_NAME(GL_R3_G3_B2),
    DEMO_GL_NAME(GL_RGB4),        DEMO_GL_NAME(GL_RGB5),       DEMO_GL_NAME(GL_RGB8),
    DEMO_GL_NAME(GL_RGB8_SNORM),  DEMO_GL_NAME(GL_RGB10),      DEMO_GL_NAME(GL_RGB12),
    DEMO_GL_NAME(GL_RGB16_SNORM), DEMO_GL_NAME(GL_RGBA2),      DEMO_GL_NAME(GL_RGBA4),
    DEMO_GL_NAME(GL_RGB5_A1),     DEMO_GL_NAME(GL_RGBA8),      DEMO_GL_NAME(GL_RGBA8_SNORM),
    DEMO_GL_NAME(GL_RGB10_A2),    DEMO_GL_NAME(GL_RGB10_A2UI), DEMO_GL_NAME(GL_RGBA12),
    DEMO_GL_NAME(GL_RGBA16),      DEMO_GL_NAME(GL_SRGB8),      DEMO_GL_NAME(GL_SRGB8_ALPHA8),
    DEMO_GL_NAME(GL_R16F),        DEMO_GL_NAME(GL_RG16F),      DEMO_GL_NAME(GL_RGB16F),
    DEMO_GL_NAME(GL_RGBA16F),     DEMO_GL_NAME(GL_R32F),       DEMO_GL_NAME(GL_RG32F),
    DEMO_GL_NAME(GL_RGB32F),      DEMO_GL_NAME(GL_RGBA32F),    DEMO_GL_NAME(GL_R11F_G11F_B10F),
    DEMO_GL_NAME(GL_RGB9_E5),     DEMO_GL_NAME(GL_R8I),        DEMO_GL_NAME(GL_R8UI),
    DEMO_GL_NAME(GL_R16I),        DEMO_GL_NAME(GL_R16UI),      DEMO_GL_NAME(GL_R32I),
    DEMO_GL_NAME(GL_R32UI),       DEMO_GL_NAME(GL_RG8I),       DEMO_GL_NAME(GL_RG8UI),
    DEMO_GL_NAME(GL_RG16I),       DEMO_GL_NAME(GL_RG16UI),     DEMO_GL_NAME(GL_RG32I),
    DEMO_GL_NAME(GL_RG32UI),      DEMO_GL_NAME(GL_RGB8I),      DEMO_GL_NAME(GL_RGB8UI),
    DEMO_GL_NAME(GL_RGB16I),      DEMO_GL_NAME(GL_RGB16UI),    DEMO_GL_NAME(GL_RGB32I),
    DEMO_GL_NAME(GL_RGB32UI),     DEMO_GL_NAME(GL_RGBA8I),     DEMO_GL_NAME(GL_RGBA8UI),
    DEMO_GL_NAME(GL_RGBA16I),     DEMO_GL_NAME(GL_RGBA16UI),   DEMO_GL_NAME(GL_RGBA32I),
    DEMO_GL_NAME(GL_RGBA32UI),
};

// Holds descriptions rather than identifiers, like bufferTargetNames.
std::unordered_map<GLenum, const char*> shaderTypeNames = {
    {GL_VERTEX_SHADER, "vertex"},
    {GL_FRAGMENT_SHADER, "fragment"},
    {GL_GEOMETRY_SHADER, "geometry"},
    {GL_COMPUTE_SHADER, "compute"},
    {GL_TESS_CONTROL_SHADER, "tesselation control"},
    {GL_TESS_EVALUATION_SHADER, "tesselation evaluation"},
};

// GL_RENDERBUFFER is listed too, so objects whose target is a renderbuffer also get a name.
std::unordered_map<GLenum, const char*> textureTargetNames = {
    DEMO_GL_NAME(GL_TEXTURE_1D),
    DEMO_GL_NAME(GL_TEXTURE_2D),
    DEMO_GL_NAME(GL_TEXTURE_3D),
    DEMO_GL_NAME(GL_TEXTURE_1D_ARRAY),
    DEMO_GL_NAME(GL_TEXTURE_2D_ARRAY),
    DEMO_GL_NAME(GL_TEXTURE_RECTANGLE),
    DEMO_GL_NAME(GL_TEXTURE_CUBE_MAP),
    DEMO_GL_NAME(GL_TEXTURE_CUBE_MAP_ARRAY),
    DEMO_GL_NAME(GL_TEXTURE_BUFFER),
    DEMO_GL_NAME(GL_TEXTURE_2D_MULTISAMPLE),
    DEMO_GL_NAME(GL_TEXTURE_2D_MULTISAMPLE_ARRAY),
    DEMO_GL_NAME(GL_RENDERBUFFER),
};

std::string enumText(std::unordered_map<GLenum, const char*>& table, GLenum value) {
    // operator[] inserts a null text for a missing value, so every later lookup of that value
    // takes the placeholder branch too; unordered_map keeps element pointers across that insert,
    // but not iterators.
    const char* text = table[value];
    if (text != nullptr) {
        return text;
    }
    // 32 bytes fits the widest result: 12 fixed characters, at most 8 hex digits for a 32-bit
    // GLenum, and the terminator, 21 in all.
    char placeholder[32];
    // %04X pads to four digits, so 0x1F prints as (unnamed 0x001F).
    std::snprintf(placeholder, sizeof placeholder, "(unnamed 0x%04X)", value);
    // The array is copied into the returned std::string before it goes out of scope.
    return placeholder;
}
