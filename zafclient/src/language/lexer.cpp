/*
 * Cuts source text into a flat list of lexemes in one left-to-right pass, stopping at the first
 * error. tokenize() alternates between skipping blanks and comments and reading one lexeme, and
 * ends a successful list with an End token. The choice of lexeme rests on its first character,
 * with a few characters of lookahead where two forms start alike. All the reading methods share
 * one cursor, which they leave just past what they consumed, so the next lexeme may follow without
 * a blank.
 */
#include "lexer.h"

#include <cctype>
#include <cstdlib>
#include <limits>

namespace zafdb {

namespace {

bool isLetter(char c) {
    // The cast matters: the <cctype> functions are undefined for negative values, which a plain
    // char can hold for bytes above 127.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool isWordChar(char c) {
    return isLetter(c) || isDigit(c);
}

// Borrows the source, the list and the error from tokenize(). Methods returning bool give false
// only after fail() has filled in the error.
struct Scanner {
    const std::string& src;
    size_t at = 0;
    std::vector<Lexeme>* out;
    CompileError* error;

    // Past the end this gives '\0', which belongs to no character class here, so the scanning
    // loops stop there without a bounds check of their own.
    char peek(size_t ahead = 0) const { return at + ahead < src.size() ? src[at + ahead] : '\0'; }
    // Positions count bytes, not characters, and start at 1.
    int32_t position(size_t index) const { return static_cast<int32_t>(index + 1); }

    bool fail(size_t index, const std::string& message) {
        *error = {position(index), message};
        return false;
    }

    void push(Token kind, size_t start, std::string text = std::string()) {
        out->push_back({kind, position(start), std::move(text)});
    }

    // Comments are text between double quotes.
    bool skipBlanksAndComments() {
        while (at < src.size()) {
            if (std::isspace(static_cast<unsigned char>(src[at]))) {
                ++at;
            } else if (src[at] == '"') {
                size_t end = src.find('"', at + 1);
                // Reported where the comment opens, since the missing quote has no place of its
                // own.
                if (end == std::string::npos) return fail(at, "unterminated comment");
                at = end + 1;
            } else {
                break;
            }
        }
        return true;
    }

    bool number() {
        size_t start = at;
        uint64_t magnitude = 0;
        bool tooLarge = false;
        while (isDigit(peek())) {
            unsigned digit = static_cast<unsigned>(peek() - '0');
            // Tests before multiplying, so magnitude can reach 2^63 but never wrap. With magnitude
            // 922337203685477580, a digit 8 passes and a 9 does not. The error waits until the
            // whole number is read, because a float may have more digits than an integer can hold.
            if (magnitude > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1 - digit) / 10)
                tooLarge = true;
            else
                magnitude = magnitude * 10 + digit;
            ++at;
        }
        bool isFloat = false;
        // A period followed by a digit is a fraction; otherwise it ends the statement.
        if (peek() == '.' && isDigit(peek(1))) {
            isFloat = true;
            ++at;
            while (isDigit(peek())) ++at;
        }
        // Without a digit, or a minus and a digit, after it, the e is left for the next lexeme: 2e
        // gives the integer 2 and the identifier e.
        if (peek() == 'e' && (isDigit(peek(1)) || (peek(1) == '-' && isDigit(peek(2))))) {
            isFloat = true;
            at += 2;
            while (isDigit(peek())) ++at;
        }
        std::string text = src.substr(start, at - start);
        if (isFloat) {
            Lexeme lexeme{Token::Float, position(start), text};
            lexeme.number = std::strtod(text.c_str(), nullptr);
            out->push_back(lexeme);
            return true;
        }
        // 2^63 itself is only valid negated; the parser checks that.
        if (tooLarge) return fail(start, "integer too large");
        Lexeme lexeme{Token::Integer, position(start), text};
        // A magnitude of 2^63 turns into the lowest int64_t here, so a negative integer in a
        // lexeme marks exactly that case.
        lexeme.integer = static_cast<int64_t>(magnitude);
        out->push_back(lexeme);
        return true;
    }

    // Reads from the opening quote at the cursor; start may lie earlier, at the # of a quoted
    // symbol.
    bool quoted(Token kind, size_t start) {
        std::string text;
        ++at;  // the opening quote
        for (;;) {
            if (at >= src.size()) return fail(start, "unterminated string");
            if (src[at] == '\'') {
                // A doubled quote stands for one: the first is stepped over and the second added,
                // so 'it''s' yields it's.
                if (peek(1) != '\'') break;
                ++at;
            }
            text += src[at++];
        }
        ++at;
        push(kind, start, text);
        return true;
    }

    // A character literal takes the whole UTF-8 sequence after '$'.
    bool character() {
        size_t start = at++;
        if (at >= src.size()) return fail(start, "character expected after $");
        unsigned char lead = static_cast<unsigned char>(src[at]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (at + length > src.size()) return fail(start, "incomplete character");
        // Keeps the payload bits of the lead byte, then each further byte adds six. For C3 A9 the
        // mask is 1F, leaving 3, and 3 * 64 + 29 hex gives E9.
        uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(src[at + i]) & 0x3Fu);
        at += length;
        Lexeme lexeme{Token::Char, position(start), src.substr(start + 1, length)};
        lexeme.integer = code;
        out->push_back(lexeme);
        return true;
    }

    bool symbol() {
        size_t start = at++;
        if (peek() == '\'') return quoted(Token::Symbol, start);
        if (peek() == '(') return ++at, push(Token::LiteralArray, start), true;
        size_t nameStart = at;
        // Colons are taken along with the name, so #at:put: is a single symbol.
        if (isLetter(peek())) {
            while (isWordChar(peek()) || peek() == ':') ++at;
        } else {
            while (isBinaryChar(peek())) ++at;
        }
        if (at == nameStart) return fail(start, "symbol name expected after #");
        push(Token::Symbol, start, src.substr(nameStart, at - nameStart));
        return true;
    }

    void word() {
        size_t start = at;
        while (isWordChar(peek())) ++at;
        // A colon that begins := is left alone, so x:=1 starts with the identifier x and not the
        // keyword x:.
        if (peek() == ':' && peek(1) != '=') {
            ++at;
            push(Token::Keyword, start, src.substr(start, at - start));
        } else {
            push(Token::Identifier, start, src.substr(start, at - start));
        }
    }

    void binary() {
        size_t start = at;
        while (isBinaryChar(peek())) ++at;
        // "3+-2": a trailing minus before a digit belongs to the number.
        if (at - start > 1 && src[at - 1] == '-' && isDigit(peek())) --at;
        push(Token::Binary, start, src.substr(start, at - start));
    }

    bool one() {
        char c = peek();
        size_t start = at;
        if (isDigit(c)) return number();
        if (isLetter(c)) return word(), true;
        if (c == '\'') return quoted(Token::String, start);
        if (c == '$') return character();
        if (c == '#') return symbol();
        // Must come before the table below, which would take the colon by itself.
        if (c == ':' && peek(1) == '=') return at += 2, push(Token::Assign, start), true;
        static const struct {
            char c;
            Token kind;
        } kSingles[] = {{'.', Token::Period},       {'(', Token::LeftParen},  {')', Token::RightParen},
                        {'{', Token::LeftBrace},    {'}', Token::RightBrace}, {'[', Token::LeftBracket},
                        {']', Token::RightBracket}, {':', Token::Colon},      {'^', Token::Caret},
                        {';', Token::Semicolon}};
        for (const auto& single : kSingles) {
            if (c == single.c) return ++at, push(single.kind, start), true;
        }
        if (isBinaryChar(c)) return binary(), true;
        return fail(start, std::string("unexpected character '") + c + "'");
    }
};

}  // namespace

bool isBinaryChar(char c) {
    switch (c) {
        case '+':
        case '-':
        case '*':
        case '/':
        case '\\':
        case '<':
        case '>':
        case '=':
        case '~':
        case ',':
        case '@':
        case '%':
        case '&':
        case '|':
        case '?':
        case '!':
            return true;
        default:
            return false;
    }
}

bool tokenize(const std::string& source, std::vector<Lexeme>* tokens, CompileError* error) {
    Scanner scanner{source, 0, tokens, error};
    for (;;) {
        if (!scanner.skipBlanksAndComments()) return false;
        if (scanner.at >= source.size()) break;
        if (!scanner.one()) return false;
    }
    // One past the last byte, so an error at the end of the source still has a position.
    tokens->push_back({Token::End, static_cast<int32_t>(source.size() + 1), std::string()});
    return true;
}

}  // namespace zafdb
