/*
 * Builds the syntax-highlighting definition the shader editor uses for GLSL. Two fixed word lists
 * feed it: keywords, which holds C's keywords followed by GLSL's types, qualifiers, layout names
 * and image formats, and builtins, which holds GLSL's built-in function names. build copies the
 * first into the keyword set and the second into the identifier map, then sets the C-style
 * tokenizer and C's comment and preprocessor markers. glslLanguageDefinition calls build once and
 * hands every caller a reference to the same stored result. The lists sit in an anonymous
 * namespace and are read only by build, so a word is added by editing a list, with nothing else to
 * update.
 */
#include "gl/GlslLanguage.h"

namespace {

// C keywords, then GLSL's types, qualifiers, layout names and image formats.
// clang-format off
const char* const keywords[] = {
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else",
    "enum", "extern", "float", "for", "goto", "if", "inline", "int", "long", "register",
    "restrict", "return", "short", "signed", "sizeof", "static", "struct", "switch", "typedef",
    "union", "unsigned", "void", "volatile", "while", "_Alignas", "_Alignof", "_Atomic", "_Bool",
    "_Complex", "_Generic", "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local", "uint",
    "bool", "bvec2", "bvec3", "bvec4", "ivec2", "ivec3", "ivec4", "uvec2", "uvec3", "uvec4",
    "vec2", "vec3", "vec4", "mat2", "mat3", "mat4", "mat2x2", "mat2x3", "mat2x4", "mat3x2",
    "mat3x3", "mat3x4", "mat4x2", "mat4x3", "mat4x4", "dvec2", "dvec3", "dvec4", "dmat2", "dmat3",
    "dmat4", "dmat2x2", "dmat2x3", "dmat2x4", "dmat3x2", "dmat3x3", "dmat3x4", "dmat4x2",
    "dmat4x3", "dmat4x4", "centroid", "in", "out", "inout", "uniform", "varying", "buffer",
    "patch", "sample", "shared", "coherent", "readonly", "writeonly", "noperspective", "flat",
    "smooth", "layout", "atomic_uint", "sampler1D", "texture1D", "image1D", "sampler1DShadow",
    "sampler1DArray", "texture1DArray", "image1DArray", "sampler1DArrayShadow", "sampler2D",
    "texture2D", "image2D", "sampler2DShadow", "sampler2DArray", "texture2DArray", "image2DArray",
    "sampler2DArrayShadow", "sampler2DMS", "texture2DMS", "image2DMS", "sampler2DMSArray",
    "texture2DMSArray", "image2DMSArray", "sampler2DRect", "texture2DRect", "image2DRect",
    "isampler1D", "itexture1D", "iimage1D", "isampler1DArray", "itexture1DArray", "iimage1DArray",
    "isampler2D", "itexture2D", "iimage2D", "isampler2DArray", "itexture2DArray", "iimage2DArray",
    "isampler2DMS", "itexture2DMS", "iimage2DMS", "isampler2DMSArray", "itexture2DMSArray",
    "iimage2DMSArray", "isampler2DRect", "itexture2DRect", "iimage2DRect", "isampler3D",
    "itexture3D", "iimage3D", "isamplerCube", "itextureCube", "iimageCube", "isamplerCubeArray",
    "itextureCubeArray", "iimageCubeArray", "isamplerBuffer", "itextureBuffer", "iimageBuffer",
    "isubpassInput", "isubpassInputMS", "usampler1D", "utexture1D", "uimage1D", "usampler1DArray",
    "utexture1DArray", "uimage1DArray", "usampler2D", "utexture2D", "uimage2D", "usampler2DArray",
    "utexture2DArray", "uimage2DArray", "usampler2DMS", "utexture2DMS", "uimage2DMS",
    "usampler2DMSArray", "utexture2DMSArray", "uimage2DMSArray", "usampler2DRect",
    "utexture2DRect", "uimage2DRect", "usampler3D", "utexture3D", "uimage3D", "usamplerCube",
    "utextureCube", "uimageCube", "usamplerCubeArray", "utextureCubeArray", "uimageCubeArray",
    "usamplerBuffer", "utextureBuffer", "uimageBuffer", "usubpassInput", "usubpassInputMS",
    "sampler", "samplerShadow", "packed", "std140", "std430", "row_major", "column_major",
    "binding", "offset", "align", "set", "push_constant", "input_attachment_index", "location",
    "component", "index", "triangles", "quads", "isolines", "equal_spacing",
    "fractional_even_spacing", "fractional_odd_spacing", "cw", "ccw", "point_mode", "points",
    "lines", "lines_adjacency", "triangles_adjacency", "invocations", "origin_upper_left",
    "pixel_center_integer", "early_fragment_tests", "local_size_x", "local_size_y",
    "local_size_z", "local_size_x_id", "local_size_y_id", "local_size_z_id", "xfb_buffer",
    "xfb_stride", "xfb_offset", "vertices", "line_strip", "triangle_strip", "max_vertices",
    "stream", "depth_any", "depth_greater", "depth_less", "depth_unchanged", "constant_id",
    "rgba32f", "rgba16f", "rg32f", "rg16f", "r11f_g11f_b10f", "r32f", "r16f", "rgba16",
    "rgb10_a2", "rgba8", "rg16", "rg8", "r16", "r8", "rgba16_snorm", "rgba8_snorm", "rg16_snorm",
    "rg8_snorm", "r16_snorm", "r8_snorm", "rgba32i", "rgba16i", "rgba8i", "rg32i", "rg16i",
    "rg8i", "r32i", "r16i", "r8i", "rgba32ui", "rgba16ui", "rgb10_a2ui", "rgba8ui", "rg32ui",
    "rg16ui", "rg8ui", "r32ui", "r16ui", "r8ui"
};

// Built-in functions go in as identifiers rather than keywords, each with a default-constructed
// Identifier, so only the name is registered.
const char* const builtins[] = {
    "abs", "ceil", "clamp", "dFdx", "dFdy", "exp", "exp2", "floor", "fma", "fract", "fwidth",
    "inversesqrt", "isinf", "isnan", "log", "log2", "max", "min", "mix", "mod", "modf", "noise",
    "pow", "round", "roundEven", "sign", "smoothstep", "sqrt", "step", "trunc", "acos", "acosh",
    "asin", "asinh", "atan", "atanh", "cos", "cosh", "degrees", "radians", "sin", "sinh", "tan",
    "tanh", "floatBitsToInt", "frexp", "intBitsToFloat", "ldexp", "packDouble2x32",
    "packHalf2x16", "packUnorm", "unpackDouble2x32", "unpackHalf2x16", "unpackUnorm", "cross",
    "distance", "dot", "equal", "faceforward", "length", "normalize", "notEqual", "reflect",
    "refract", "all", "any", "greaterThan", "greaterThanEqual", "lessThan", "lessThanEqual",
    "not", "EmitStreamVertex", "EmitVertex", "EndPrimitive", "EndStreamPrimitive",
    "interpolateAtCentroid", "interpolateAtOffset", "interpolateAtSample", "texelFetch",
    "texelFetchOffset", "texture", "textureGather", "textureGatherOffset", "textureGatherOffsets",
    "textureGrad", "textureGradOffset", "textureLod", "textureLodOffset", "textureOffset",
    "textureProj", "textureProjGrad", "textureProjGradOffset", "textureProjLod",
    "textureProjLodOffset", "textureProjOffset", "textureQueryLevels", "textureQueryLod",
    "textureSamples", "textureSize", "determinant", "groupMemoryBarrier", "inverse",
    "matrixCompMult", "outerProduct", "transpose", "bitCount", "bitfieldExtract",
    "bitfieldInsert", "bitfieldReverse", "findLSB", "findMSB", "uaddCarry", "umulExtended",
    "usubBorrow", "imageAtomicAdd", "imageAtomicAnd", "imageAtomicCompSwap",
    "imageAtomicExchange", "imageAtomicMax", "imageAtomicMin", "imageAtomicOr", "imageAtomicXor",
    "imageLoad", "imageSamples", "imageSize", "imageStore", "atomicAdd", "atomicAnd",
    "atomicCompSwap", "atomicCounter", "atomicCounterDecrement", "atomicCounterIncrement",
    "atomicExchange", "atomicMax", "atomicMin", "atomicOr", "atomicXor", "barrier",
    "memoryBarrier", "memoryBarrierAtomicCounter", "memoryBarrierBuffer", "memoryBarrierImage",
    "memoryBarrierShared"
};
// clang-format on

TextEditor::LanguageDefinition build() {
    // Starts from the default definition; only the fields assigned below differ from it.
    TextEditor::LanguageDefinition definition;
    // The definition's name is "C"; the keyword and built-in lists are what make it GLSL.
    definition.name = "C";
    // Every word in keywords, including types and layout names, goes into the keyword set;
    // std::begin and std::end take the array bounds, so adding a word needs no count kept in step.
    definition.keywords.insert(std::begin(keywords), std::end(keywords));
    for (const char* name : builtins) {
        // emplace leaves an existing entry untouched, so a name listed twice keeps its first
        // Identifier.
        definition.identifiers.emplace(name, TextEditor::Identifier{});
    }
    // The C-style tokenizer is reused because GLSL shares C's lexical forms for numbers,
    // identifiers and punctuation.
    definition.tokenizer = TextEditor::Tokenizer::CStyle;
    // Block and line comments use C's markers, which GLSL keeps.
    definition.commentStart = "/*";
    definition.commentEnd = "*/";
    definition.singleLineComment = "//";
    // Lines starting with #, such as #version and #define, are preprocessor lines in GLSL as in C.
    definition.preprocessorChar = '#';
    // GLSL is case-sensitive, so Vec3 is not matched as the keyword vec3.
    definition.caseSensitive = true;
    definition.autoIndentation = true;
    // Returned by value into the static that glslLanguageDefinition initialises with it.
    return definition;
}

} // namespace

const TextEditor::LanguageDefinition& glslLanguageDefinition() {
    // build runs on the first call only; the static lives until exit, so the returned reference
    // stays valid for every caller.
    static const TextEditor::LanguageDefinition definition = build();
    return definition;
}
