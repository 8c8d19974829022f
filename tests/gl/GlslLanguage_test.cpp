/*
 * Checks the GLSL language definition given to the text editor: one shared instance with fixed
 * table sizes and C-style comment, preprocessor and indentation settings, and the word classes an
 * editor using it reports, case-sensitively.
 */
#include "gl/GlslLanguage.h"

#include <gtest/gtest.h>

#include <string>

TEST(GlslLanguage, DefinitionContent) {
    const TextEditor::LanguageDefinition& glsl = glslLanguageDefinition();
    // Equal addresses show every call returns the same object rather than building a new one.
    EXPECT_EQ(&glsl, &glslLanguageDefinition());
    EXPECT_EQ(glsl.name, "C");
    // Exact sizes make any word added to or dropped from either table fail here.
    EXPECT_EQ(glsl.keywords.size(), 289u);
    EXPECT_EQ(glsl.identifiers.size(), 143u);
    EXPECT_EQ(glsl.commentStart, "/*");
    EXPECT_EQ(glsl.commentEnd, "*/");
    EXPECT_EQ(glsl.singleLineComment, "//");
    EXPECT_EQ(glsl.preprocessorChar, '#');
    EXPECT_TRUE(glsl.caseSensitive);
    EXPECT_TRUE(glsl.autoIndentation);
    EXPECT_EQ(glsl.tokenizer, TextEditor::Tokenizer::CStyle);
}

TEST(GlslLanguage, WordsAreClassified) {
    TextEditor editor;
    editor.setLanguageDefinition(glslLanguageDefinition());
    using Kind = TextEditor::TokenKind;
    struct Case {
        const char* word;
        Kind kind;
    };
    // Float 3D samplers, textures and images are not in the table; the integer ones are.
    const Case cases[] = {
        {"utexture2DArray", Kind::Keyword},
        {"sampler3D", Kind::Plain},
        {"isampler3D", Kind::Keyword},
        {"texture3D", Kind::Plain},
        {"vec4", Kind::Keyword},
        {"_Thread_local", Kind::Keyword},
        {"r8ui", Kind::Keyword},
        {"Vec4", Kind::Plain},
        {"texture", Kind::KnownIdentifier},
        {"memoryBarrierShared", Kind::KnownIdentifier},
        {"smoothstep", Kind::KnownIdentifier},
        {"smooth", Kind::Keyword},
        {"gl_FragCoord", Kind::Plain},
    };
    for (const Case& c : cases) {
        // Streaming the word names the failing case, since every case reports from this one line.
        EXPECT_EQ(editor.classifyWord(c.word), c.kind) << c.word;
    }
}
