// lexer.h -- tokens of HLSL source and the tokenizer of one file's text
#pragma once
#include "diag.h"

#include <string>
#include <vector>

namespace hlsl {

enum class Tok { End, Newline, Ident, Int, Float, Str, Punct, PackRowMajor, PackColumnMajor };

struct Token {
    Tok kind = Tok::End;
    std::string text;    // identifier, punctuator or literal as written
    double num = 0;      // value of Int and Float
    SrcPos pos;
    bool space_before = false;
};

// Splits text into tokens, one Newline token at the end of every logical
// line (comments removed, backslash-newline joined). Bad characters are errors.
std::vector<Token> tokenize(const char* text, size_t len, int file, Diag& diag);

}  // namespace hlsl
