// The parser: recursive descent over the tokens, emitting stack-machine code as it goes.
// Precedence: unary before binary before keyword messages; parentheses group.
#include <limits>
#include <string>

#include "code.h"
#include "database.h"
#include "lexer.h"
#include "methods.h"

namespace zafdb {

namespace {

constexpr uint64_t kMinIntegerMagnitude = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1;

// Parentheses, braces and assignments nest by recursion. One level costs the frames from
// expression() down to group(): measured (by painting a thread's stack) at about 210 bytes on
// x86-64, 160 on i386, 400 unoptimised and 450 under the sanitizers. The parser may run on a
// Java thread, whose default stack is 320 KiB on 32 bits, and the JVM's guard pages and the
// caller's frames take part of that; 256 levels need at most some 120 KiB even under the
// sanitizers, and no source a person writes comes near them.
constexpr int kMaxNesting = 256;

// The recursive path (expression, binaryExpression, unaryExpression, primary, group) keeps
// its frames small: what builds instructions or texts lives in helpers of its own that are
// never inlined into it, so that their temporaries take stack only while they run.
struct Parser {
    const std::vector<Lexeme>& tokens;
    Code* code;
    CompileError* error;
    size_t at = 0;
    int level = 0;  // expressions entered: one inside k parentheses, braces or assignments finds k

    const Lexeme& current() const { return tokens[at]; }
    const Lexeme& next() const { return tokens[at + 1 < tokens.size() ? at + 1 : at]; }
    bool is(Token kind) const { return current().kind == kind; }

    [[gnu::noinline]] bool fail(const char* message) {
        *error = {current().position, message, ErrorCode::kParseError};
        return false;
    }

    [[gnu::noinline]] bool expected(const char* what) {
        *error = {current().position, std::string("expected ") + what, ErrorCode::kParseError};
        return false;
    }

    [[gnu::noinline]] bool tooDeep() {
        *error = {current().position, "expression nested deeper than " + std::to_string(kMaxNesting) + " levels",
                  ErrorCode::kNestingTooDeep};
        return false;
    }

    void emit(Instruction instruction) { code->push_back(std::move(instruction)); }

    [[gnu::noinline]] void emitSend(size_t selectorAt, int32_t count) {
        emit(Instruction::ofSend(tokens[selectorAt].text, count));
    }

    [[gnu::noinline]] void emitSend(std::string selector, int32_t count) {
        emit(Instruction::ofSend(std::move(selector), count));
    }

    [[gnu::noinline]] void emitStore(size_t nameAt) { emit(Instruction::ofText(Op::Store, tokens[nameAt].text)); }

    bool statements(Token end) {
        if (is(end)) {
            emit(Instruction::ofOop(kNil));
            return true;
        }
        for (;;) {
            if (!expression()) return false;
            if (is(end)) return true;
            if (!is(Token::Period)) return fail("expected '.' or the end");
            while (is(Token::Period)) ++at;
            if (is(end)) return true;
            emit(Instruction::of(Op::Pop));
        }
    }

    bool expression() {
        if (level > kMaxNesting) return tooDeep();
        ++level;
        bool parsed = assignmentOrKeywordExpression();
        --level;
        return parsed;
    }

    bool assignmentOrKeywordExpression() {
        if (is(Token::Identifier) && next().kind == Token::Assign) {
            const std::string refusal = keptNameRefusal(current().text, "assigned");
            if (!refusal.empty()) return fail(refusal.c_str());
            const size_t nameAt = at;
            at += 2;
            if (!expression()) return false;
            emitStore(nameAt);
            return true;
        }
        return keywordExpression();
    }

    bool keywordExpression() {
        if (!binaryExpression()) return false;
        if (!is(Token::Keyword)) return true;
        std::string selector;
        int32_t count = 0;
        while (is(Token::Keyword)) {
            selector += current().text;
            ++at;
            if (!binaryExpression()) return false;
            ++count;
        }
        emitSend(std::move(selector), count);
        return true;
    }

    bool binaryExpression() {
        if (!unaryExpression()) return false;
        while (is(Token::Binary)) {
            const size_t selectorAt = at;
            ++at;
            if (!unaryExpression()) return false;
            emitSend(selectorAt, 1);
        }
        return true;
    }

    bool unaryExpression() {
        if (!primary()) return false;
        while (is(Token::Identifier) && next().kind != Token::Assign) {
            emitSend(at, 0);
            ++at;
        }
        return true;
    }

    // "-" written right before a number literal makes it negative.
    bool negativeLiteral() {
        const Lexeme& number = next();
        ++at;
        if (number.kind == Token::Float)
            emit(Instruction::ofNumber(-number.number));
        else
            emit(Instruction::ofInteger(Op::PushInteger,
                                        static_cast<int64_t>(0u - static_cast<uint64_t>(number.integer))));
        ++at;
        return true;
    }

    bool integerLiteral() {
        if (static_cast<uint64_t>(current().integer) == kMinIntegerMagnitude) return fail("integer too large");
        emit(Instruction::ofInteger(Op::PushInteger, current().integer));
        ++at;
        return true;
    }

    bool group(Token close, const char* closeText) {
        ++at;
        if (close == Token::RightParen) {
            if (!expression()) return false;
        } else {
            int32_t count = 0;
            while (!is(close)) {
                if (!expression()) return false;
                ++count;
                if (!is(Token::Period)) break;
                ++at;
            }
            emitArray(count);
        }
        if (!is(close)) return expected(closeText);
        ++at;
        return true;
    }

    [[gnu::noinline]] void emitArray(int32_t count) { emit(Instruction::ofArray(count)); }

    bool primary() {
        switch (current().kind) {
            case Token::LeftParen:
                return group(Token::RightParen, "')'");
            case Token::LeftBrace:
                return group(Token::RightBrace, "'}'");
            default:
                return literalOrVariable();
        }
    }

    [[gnu::noinline]] bool literalOrVariable() {
        const Lexeme& token = current();
        switch (token.kind) {
            case Token::Integer:
                return integerLiteral();
            case Token::Float:
                emit(Instruction::ofNumber(token.number));
                break;
            case Token::String:
                emit(Instruction::ofText(Op::PushString, token.text));
                break;
            case Token::Symbol:
                emit(Instruction::ofText(Op::PushSymbol, token.text));
                break;
            case Token::Char:
                emit(Instruction::ofInteger(Op::PushChar, token.integer));
                break;
            case Token::Binary:
                if (token.text == "-" && (next().kind == Token::Integer || next().kind == Token::Float) &&
                    next().position == token.position + 1)
                    return negativeLiteral();
                return fail("expected an expression");
            case Token::Identifier: {
                static const struct {
                    const char* name;
                    OopType oop;
                } kConstants[] = {{"nil", kNil}, {"true", kTrue}, {"false", kFalse}};
                for (const auto& constant : kConstants) {
                    if (token.text == constant.name) {
                        emit(Instruction::ofOop(constant.oop));
                        ++at;
                        return true;
                    }
                }
                emit(Instruction::ofText(Op::PushVariable, token.text));
                break;
            }
            default:
                return fail("expected an expression");
        }
        ++at;
        return true;
    }
};

}  // namespace

bool compileSource(const std::string& source, Code* code, CompileError* error) {
    std::vector<Lexeme> tokens;
    if (!tokenize(source, &tokens, error)) return false;
    Parser parser{tokens, code, error};
    return parser.statements(Token::End);
}

int32_t selectorArity(const std::string& selector) {
    if (selector.empty()) return 0;
    if (isBinaryChar(selector[0])) return 1;
    int32_t colons = 0;
    for (char c : selector) colons += c == ':';
    return colons;
}

}  // namespace zafdb
