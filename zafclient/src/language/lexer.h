// Tokens of the expression language.
#ifndef ZAFCLIENT_LANGUAGE_LEXER_H
#define ZAFCLIENT_LANGUAGE_LEXER_H

#include <cstdint>
#include <string>
#include <vector>

#include "code.h"

namespace zafdb {

enum class Token : uint8_t {
    End,
    Integer,
    Float,
    String,
    Char,
    Symbol,
    Identifier,
    Keyword,
    Binary,
    Assign,
    Period,
    LeftParen,
    RightParen,
    LeftBrace,
    RightBrace,
    LeftBracket,
    RightBracket,
    Colon,         // before a block's argument: [:x | ...]
    Caret,         // ^, the return
    LiteralArray,  // #( : the elements up to the matching ) are literals
    Semicolon      // between the messages of a cascade: a foo; bar
};

struct Lexeme {
    Token kind;
    int32_t position;  // 1-based byte position of its first character
    std::string text;  // identifier, keyword ("at:"), operator, string or symbol contents
    int64_t integer = 0;
    double number = 0.0;
};

// Splits the whole source; false with *error at the first character that starts no token.
bool tokenize(const std::string& source, std::vector<Lexeme>* tokens, CompileError* error);

bool isBinaryChar(char c);

}  // namespace zafdb

#endif  // ZAFCLIENT_LANGUAGE_LEXER_H
