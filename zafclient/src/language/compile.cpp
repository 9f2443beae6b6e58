// The parser: recursive descent over the tokens, emitting stack-machine code as it goes.
// Precedence: unary before binary before keyword messages; parentheses group. Variables are
// resolved as they are read; where each lives (a frame slot, a context, the session) is known
// only once the whole text is read (inline.cpp), since a block sent ifTrue: or to:do: is
// inlined and its variables become its enclosing scope's.
#include <limits>
#include <string>

#include "compiler.h"
#include "database.h"
#include "lexer.h"
#include "methods.h"

namespace zafdb {

namespace {

constexpr uint64_t kMinIntegerMagnitude = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1;

// Parentheses, braces, blocks and assignments nest by recursion. One level costs the frames
// from expression() down to group(): measured (by painting a thread's stack) at about 210 bytes
// on x86-64, 160 on i386, 400 unoptimised and 450 under the sanitizers. The parser may run on a
// Java thread, whose default stack is 320 KiB on 32 bits, and the JVM's guard pages and the
// caller's frames take part of that; 256 levels need at most some 120 KiB even under the
// sanitizers, and no source a person writes comes near them.
constexpr int kMaxNesting = 256;

// The recursive path (expression, binaryExpression, unaryExpression, primary, group) keeps
// its frames small: what builds instructions or texts lives in helpers of its own that are
// never inlined into it, so that their temporaries take stack only while they run.
struct Parser {
    const std::vector<Lexeme>& tokens;
    Build& build;
    CompileError* error;
    OopType (*classOf)(const char*) = nullptr;           // set for a method of the language's own
    const std::vector<std::string>* instVars = nullptr;  // set for a method of the user's own
    size_t at = 0;
    int level = 0;  // expressions entered: one inside k parentheses, braces or assignments finds k
    int scope = 0;  // the scope being read
    // A cascade (a foo; bar: 1; yourself) keeps the receiver of its first part's last message in
    // a hidden variable: each message of that part stores its receiver there as it is sent.
    int cascadeVar = -1;
    bool cascadeChain = false;  // reading the messages of the first part, not their arguments

    const Lexeme& current() const { return tokens[at]; }
    const Lexeme& next() const { return tokens[at + 1 < tokens.size() ? at + 1 : at]; }
    bool is(Token kind) const { return current().kind == kind; }
    bool isBar() const { return is(Token::Binary) && current().text == "|"; }
    Code& code() { return build.unit->code; }

    [[gnu::noinline]] bool fail(const std::string& message) {
        *error = {current().position, message, ErrorCode::kParseError};
        return false;
    }

    [[gnu::noinline]] bool expected(const char* what) { return fail(std::string("expected ") + what); }

    [[gnu::noinline]] bool tooDeep() {
        *error = {current().position, "expression nested deeper than " + std::to_string(kMaxNesting) + " levels",
                  ErrorCode::kNestingTooDeep};
        return false;
    }

    void emit(Instruction instruction) { code().push_back(std::move(instruction)); }

    [[gnu::noinline]] void emitOp(Op op) {
        Instruction i;
        i.op = op;
        emit(std::move(i));
    }

    [[gnu::noinline]] void emitOop(OopType oop) {
        Instruction i;
        i.op = Op::PushOop;
        i.oop = oop;
        emit(std::move(i));
    }

    [[gnu::noinline]] void emitText(Op op, const std::string& text) {
        Instruction i;
        i.op = op;
        i.text = text;
        emit(std::move(i));
    }

    [[gnu::noinline]] void emitInteger(Op op, int64_t value) {
        Instruction i;
        i.op = op;
        i.integer = value;
        emit(std::move(i));
    }

    // Whether the receiver of a send is super alone: the one instruction super pushed (self,
    // marked).
    bool superReceiver(size_t receiverAt, const std::vector<size_t>& argsAt) {
        const size_t receiverEnd = argsAt.empty() ? code().size() : argsAt[0];
        return receiverEnd == receiverAt + 1 && code()[receiverAt].op == Op::PushSelf && code()[receiverAt].integer;
    }

    [[gnu::noinline]] void emitSend(const std::string& selector, int32_t count, size_t receiverAt,
                                    const std::vector<size_t>& argsAt) {
        const bool toSuper = instVars && superReceiver(receiverAt, argsAt);
        if (!toSuper && inlineControl(build, selector, receiverAt, argsAt)) return;
        Instruction i;
        i.op = toSuper ? Op::SuperSend : Op::Send;
        i.text = selector;
        i.count = count;
        i.special = specialOf(selector);
        emit(std::move(i));
    }

    bool statements(Token end) {
        if (is(end)) {
            emitOop(kNil);
            return true;
        }
        for (;;) {
            if (!statement()) return false;
            if (is(end)) return true;
            if (!is(Token::Period)) return fail("expected '.' or the end");
            while (is(Token::Period)) ++at;
            if (is(end)) return true;
            emitOp(Op::Pop);
        }
    }

    bool statement() {
        if (!is(Token::Caret)) return expression();
        ++at;
        if (!expression()) return false;
        emitInteger(Op::ReturnHome, scope);
        return true;
    }

    // `| a b |`: the scope's temporaries.
    [[gnu::noinline]] bool temporaries() {
        if (!isBar()) return true;
        ++at;
        while (is(Token::Identifier)) {
            if (!declare(current().text, false)) return false;
            ++at;
        }
        if (!isBar()) return expected("'|' after the temporaries");
        ++at;
        return true;
    }

    [[gnu::noinline]] bool declare(const std::string& name, bool argument) {
        if (isReservedName(name)) return fail("'" + name + "' cannot be a variable's name");
        const std::string refusal = keptNameRefusal(name, "declared");
        if (!refusal.empty()) return fail(refusal);
        for (int v : build.scopes[scope].vars)
            if (build.vars[v].name == name) return fail("'" + name + "' is declared twice");
        declareVariable(build, scope, name, argument);
        return true;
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
            return emitStore(nameAt);
        }
        return keywordExpression();
    }

    [[gnu::noinline]] bool emitStore(size_t nameAt) {
        const std::string& name = tokens[nameAt].text;
        if (isReservedName(name)) {
            *error = {tokens[nameAt].position, "cannot assign to " + name, ErrorCode::kParseError};
            return false;
        }
        const int var = findVariable(build, scope, name);
        if (var >= 0 && build.vars[var].argument) {
            *error = {tokens[nameAt].position, "cannot assign to the argument " + name, ErrorCode::kParseError};
            return false;
        }
        const int32_t slot = var < 0 ? instVarIndex(name) : -1;
        if (var < 0 && slot < 0 && (classOf || instVars)) {
            *error = {tokens[nameAt].position, "undeclared variable " + name, ErrorCode::kParseError};
            return false;
        }
        Instruction i;
        i.op = Op::StoreVar;
        if (slot >= 0) {
            i.var = {VarKind::Instance, 0, static_cast<uint32_t>(slot)};
            emit(std::move(i));
            return true;
        }
        emit(std::move(i));
        referTo(build, scope, name, var, code().size() - 1);
        return true;
    }

    bool keywordExpression() {
        const int outerVar = cascadeVar;
        const bool outerChain = cascadeChain;
        cascadeVar = cascadeAhead() ? declareCascade() : -1;
        cascadeChain = cascadeVar >= 0;
        const size_t receiverAt = code().size();
        bool parsed = binaryExpression() && keywordMessage(receiverAt);
        if (parsed && cascadeVar >= 0) parsed = cascadeParts();
        cascadeVar = outerVar;
        cascadeChain = outerChain;
        return parsed;
    }

    bool keywordMessage(size_t receiverAt) {
        if (!is(Token::Keyword)) return true;
        rememberReceiver();
        const bool chain = cascadeChain;
        cascadeChain = false;
        std::string selector;
        std::vector<size_t> argsAt;
        while (is(Token::Keyword)) {
            selector += current().text;
            ++at;
            argsAt.push_back(code().size());
            if (!binaryExpression()) return false;
        }
        cascadeChain = chain;
        emitSend(selector, static_cast<int32_t>(argsAt.size()), receiverAt, argsAt);
        return true;
    }

    bool binaryExpression() {
        const size_t receiverAt = code().size();
        return unaryExpression() && binaryMessages(receiverAt);
    }

    bool binaryMessages(size_t receiverAt) {
        while (is(Token::Binary)) {
            const size_t selectorAt = at;
            ++at;
            rememberReceiver();
            const bool chain = cascadeChain;
            cascadeChain = false;
            const size_t argAt = code().size();
            if (!unaryExpression()) return false;
            cascadeChain = chain;
            emitSend(tokens[selectorAt].text, 1, receiverAt, {argAt});
        }
        return true;
    }

    bool unaryExpression() {
        const size_t receiverAt = code().size();
        return primary() && unaryMessages(receiverAt);
    }

    bool unaryMessages(size_t receiverAt) {
        while (is(Token::Identifier) && next().kind != Token::Assign) {
            rememberReceiver();
            emitSend(current().text, 0, receiverAt, {});
            ++at;
        }
        return true;
    }

    // Whether a ';' follows in this expression, outside its parentheses, brackets and braces.
    [[gnu::noinline]] bool cascadeAhead() const {
        int depth = 0;
        for (size_t i = at; i < tokens.size(); ++i) {
            switch (tokens[i].kind) {
                case Token::LeftParen:
                case Token::LeftBracket:
                case Token::LeftBrace:
                case Token::LiteralArray:
                    ++depth;
                    break;
                case Token::RightParen:
                case Token::RightBracket:
                case Token::RightBrace:
                    if (--depth < 0) return false;
                    break;
                case Token::Semicolon:
                    if (depth == 0) return true;
                    break;
                case Token::Period:
                case Token::End:
                    if (depth == 0) return false;
                    break;
                default:
                    break;
            }
        }
        return false;
    }

    [[gnu::noinline]] int declareCascade() { return declareVariable(build, scope, "", false); }

    // In the first part of a cascade, a message's receiver goes into the hidden variable (and
    // stays on the stack) before its arguments: the last one stored is the cascade's receiver.
    [[gnu::noinline]] void rememberReceiver() {
        if (!cascadeChain) return;
        emitOp(Op::StoreVar);
        referTo(build, scope, "", cascadeVar, code().size() - 1);
    }

    // `; message` after the first part, each sent to the receiver kept: the last one's answer is
    // the cascade's.
    [[gnu::noinline]] bool cascadeParts() {
        if (code().back().op != Op::Send) return fail("a cascade needs a message before ';'");
        cascadeChain = false;
        while (is(Token::Semicolon)) {
            ++at;
            if (!is(Token::Identifier) && !is(Token::Binary) && !is(Token::Keyword))
                return expected("a message after ';'");
            emitOp(Op::Pop);
            const size_t receiverAt = code().size();
            emitOp(Op::PushVar);
            referTo(build, scope, "", cascadeVar, receiverAt);
            if (!unaryMessages(receiverAt) || !binaryMessages(receiverAt) || !keywordMessage(receiverAt)) return false;
        }
        return true;
    }

    // "-" written right before a number literal makes it negative.
    bool negativeLiteral() {
        const Lexeme& number = next();
        ++at;
        if (number.kind == Token::Float) {
            Instruction i;
            i.op = Op::PushFloat;
            i.number = -number.number;
            emit(std::move(i));
        } else {
            emitInteger(Op::PushInteger, static_cast<int64_t>(0u - static_cast<uint64_t>(number.integer)));
        }
        ++at;
        return true;
    }

    bool integerLiteral() {
        if (static_cast<uint64_t>(current().integer) == kMinIntegerMagnitude) return fail("integer too large");
        emitInteger(Op::PushInteger, current().integer);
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

    [[gnu::noinline]] void emitArray(int32_t count) {
        Instruction i;
        i.op = Op::MakeArray;
        i.count = count;
        emit(std::move(i));
    }

    // #(1 $a 'b' #c d at:put: (2 3) nil): literals, names and keywords as symbols, nested
    // parentheses as arrays. A new array each time it runs, as {...} makes.
    bool literalArray() {
        if (++level > kMaxNesting) return tooDeep();
        ++at;
        int32_t count = 0;
        while (!is(Token::RightParen)) {
            if (!literalElement()) return false;
            ++count;
        }
        ++at;
        --level;
        emitArray(count);
        return true;
    }

    [[gnu::noinline]] bool literalElement() {
        const Lexeme& token = current();
        switch (token.kind) {
            case Token::LeftParen:
            case Token::LiteralArray:
                return literalArray();
            case Token::Identifier:
                if (token.text == "nil" || token.text == "true" || token.text == "false") return literalOrVariable();
                emitText(Op::PushSymbol, token.text);
                ++at;
                return true;
            case Token::Keyword: {
                std::string selector;
                while (is(Token::Keyword)) selector += current().text, ++at;
                emitText(Op::PushSymbol, selector);
                return true;
            }
            case Token::Binary:
                if (token.text == "-" && (next().kind == Token::Integer || next().kind == Token::Float)) break;
                emitText(Op::PushSymbol, token.text);
                ++at;
                return true;
            case Token::End:
                return expected("')'");
            case Token::Integer:
            case Token::Float:
            case Token::String:
            case Token::Symbol:
            case Token::Char:
                break;
            default:
                return fail("expected a literal");
        }
        return literalOrVariable();
    }

    // [:x :y | | t | statements]: the body lies between a header and a trailer that inlining
    // may turn into jumps (inline.cpp).
    bool block() {
        const int outer = scope;
        const int32_t start = current().position;
        ++at;
        scope = openBlockScope(build, outer, start);
        int32_t args = 0;
        while (is(Token::Colon)) {
            ++at;
            if (!is(Token::Identifier)) return expected("an argument name after ':'");
            if (!declare(current().text, true)) return false;
            ++at;
            ++args;
        }
        if (args > 0 && !is(Token::RightBracket)) {
            if (!isBar()) return expected("'|' after the block's arguments");
            ++at;
        }
        if (!temporaries()) return false;
        emitBlockHeader(build, scope, args);
        if (!statements(Token::RightBracket)) return false;
        if (!is(Token::RightBracket)) return expected("']'");
        emitBlockTrailer(build, scope, current().position);
        ++at;
        scope = outer;
        return true;
    }

    bool primary() {
        switch (current().kind) {
            case Token::LeftParen:
                return group(Token::RightParen, "')'");
            case Token::LeftBrace:
                return group(Token::RightBrace, "'}'");
            case Token::LeftBracket:
                if (level > kMaxNesting) return tooDeep();
                return block();
            case Token::LiteralArray:
                return literalArray();
            default:
                return literalOrVariable();
        }
    }

    [[gnu::noinline]] bool variable(const Lexeme& token) {
        static const struct {
            const char* name;
            OopType oop;
        } kConstants[] = {{"nil", kNil}, {"true", kTrue}, {"false", kFalse}};
        for (const auto& constant : kConstants) {
            if (token.text == constant.name) {
                emitOop(constant.oop);
                return true;
            }
        }
        if (token.text == "self") {
            emitOp(Op::PushSelf);
            return true;
        }
        if (token.text == "super" && instVars) {
            emitInteger(Op::PushSelf, 1);  // marked: a send to it is a SuperSend
            return true;
        }
        if (token.text == "super" || token.text == "thisContext") return fail(token.text + " is not supported");
        const int var = findVariable(build, scope, token.text);
        if (const int32_t slot = var < 0 ? instVarIndex(token.text) : -1; slot >= 0) {
            Instruction i;
            i.op = Op::PushVar;
            i.var = {VarKind::Instance, 0, static_cast<uint32_t>(slot)};
            emit(std::move(i));
            return true;
        }
        if (var < 0 && classOf) {
            const OopType cls = classOf(token.text.c_str());
            if (!cls) return fail("undeclared variable " + token.text);
            emitOop(cls);
            return true;
        }
        Instruction i;
        i.op = Op::PushVar;
        emit(std::move(i));
        referTo(build, scope, token.text, var, code().size() - 1);
        return true;
    }

    // The receiver's named slot an instance variable of a user's method is, or -1.
    int32_t instVarIndex(const std::string& name) const {
        if (!instVars) return -1;
        for (size_t i = instVars->size(); i-- > 0;)
            if ((*instVars)[i] == name) return static_cast<int32_t>(i);
        return -1;
    }

    [[gnu::noinline]] bool literalOrVariable() {
        const Lexeme& token = current();
        switch (token.kind) {
            case Token::Integer:
                return integerLiteral();
            case Token::Float: {
                Instruction i;
                i.op = Op::PushFloat;
                i.number = token.number;
                emit(std::move(i));
                break;
            }
            case Token::String:
                emitText(Op::PushString, token.text);
                break;
            case Token::Symbol:
                emitText(Op::PushSymbol, token.text);
                break;
            case Token::Char:
                emitInteger(Op::PushChar, token.integer);
                break;
            case Token::Binary:
                if (token.text == "-" && (next().kind == Token::Integer || next().kind == Token::Float) &&
                    next().position == token.position + 1)
                    return negativeLiteral();
                return fail("expected an expression");
            case Token::Identifier:
                if (!variable(token)) return false;
                break;
            default:
                return fail("expected an expression");
        }
        ++at;
        return true;
    }

    // `size`, `+ other`, `at: index put: value`: a method's selector and arguments.
    bool pattern(std::string* selector) {
        if (is(Token::Identifier)) {
            *selector = current().text;
            ++at;
            return true;
        }
        if (is(Token::Binary)) {
            *selector = current().text;
            ++at;
            if (!is(Token::Identifier)) return expected("an argument name");
            if (!declare(current().text, true)) return false;
            ++at;
            return true;
        }
        if (!is(Token::Keyword)) return expected("a method's selector");
        while (is(Token::Keyword)) {
            *selector += current().text;
            ++at;
            if (!is(Token::Identifier)) return expected("an argument name");
            if (!declare(current().text, true)) return false;
            ++at;
        }
        return true;
    }
};

bool parse(const std::string& source, Unit* unit, CompileError* error, OopType (*classOf)(const char*),
           std::string* selector, const std::vector<std::string>* instVars = nullptr) {
    std::vector<Lexeme> tokens;
    if (!tokenize(source, &tokens, error)) return false;
    Build build;
    build.unit = unit;
    unit->source = source;
    openTopScope(build, static_cast<int32_t>(source.size()));
    Parser parser{tokens, build, error, classOf, instVars};
    if (selector && !parser.pattern(selector)) return false;
    if (!parser.temporaries()) return false;
    if (!parser.statements(Token::End)) return false;
    if (selector) {
        // A method answers self unless a ^ answered before.
        parser.emitOp(Op::Pop);
        parser.emitOp(Op::PushSelf);
    }
    parser.emitOp(Op::Return);
    finishUnit(build);
    return true;
}

}  // namespace

bool compileSource(const std::string& source, Unit* unit, CompileError* error) {
    return parse(source, unit, error, nullptr, nullptr);
}

bool compileMethod(const std::string& source, Unit* unit, std::string* selector, CompileError* error,
                   OopType (*classOf)(const char*)) {
    return parse(source, unit, error, classOf, selector);
}

bool compileUserMethod(const std::string& source, OopType cls, const std::vector<std::string>& instVars, Unit* unit,
                       std::string* selector, CompileError* error) {
    unit->methodClass = cls;
    return parse(source, unit, error, nullptr, selector, &instVars);
}

int32_t selectorArity(const std::string& selector) {
    if (selector.empty()) return 0;
    if (isBinaryChar(selector[0])) return 1;
    int32_t colons = 0;
    for (char c : selector) colons += c == ':';
    return colons;
}

}  // namespace zafdb
