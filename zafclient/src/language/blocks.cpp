// Blocks: objects of the database like any other (class Block, named slots: the argument
// count, the receiver of the method that made it, the context it was made in, its text), so
// that they can be kept in variables and collections, stored and read through the natives.
// Their code is the session's own: the text that made them was compiled there, and another
// session (or process) that reads one sees its slots but cannot run it.
#include "objects/values.h"
#include "process.h"

namespace zafdb {

namespace {

// Slots 1 and 2, the receiver and the context, the interpreter reads (process.cpp).
constexpr size_t kBlockSlotArgs = 0;
constexpr size_t kBlockSlotText = 3;

OopType blockClass() {
    static const OopType cls = classNamed("Block");
    return cls;
}

}  // namespace

OopType newContext(const Scope& scope, OopType outer) {
    Object context;
    context.cls = kArrayClass;
    context.oops.assign(static_cast<size_t>(scope.contextSize), kNil);
    context.oops[0] = outer;
    return allocate(std::move(context));
}

OopType makeBlock(ExecutionState& exec, const Frame& f, int32_t scopeIndex) {
    const Unit& unit = *f.unit;
    const Scope& scope = unit.scopes[static_cast<size_t>(scopeIndex)];
    const size_t start = static_cast<size_t>(scope.sourceStart - 1);
    const size_t length = static_cast<size_t>(scope.sourceEnd - scope.sourceStart + 1);
    Object block;
    block.cls = blockClass();
    block.named = {smallIntOop(scope.numArgs), f.receiver, f.context, newString(unit.source.substr(start, length))};
    const OopType oop = allocate(std::move(block));
    exec.blocks[oop] = {unit.shared_from_this(), scopeIndex, f.home};
    return oop;
}

const BlockCode* blockCode(ExecutionState& exec, OopType block) {
    if (!isHeapRef(block)) return nullptr;
    auto found = exec.blocks.find(block);
    return found == exec.blocks.end() ? nullptr : &found->second;
}

void forgetCollectedBlocks(ExecutionState& exec) {
    std::erase_if(exec.blocks, [](const auto& entry) { return lookup(entry.first) == nullptr; });
}

// What the built-in methods answer of a block: its argument count. The rest (value, value:,
// ...) the interpreter answers.
Outcome blockMethod(const Message& m) {
    const Object* object = lookup(m.receiver);
    if (!object || object->cls != blockClass()) return Outcome::NotMine;
    if (m.is("numArgs")) return m.answer(object->named[kBlockSlotArgs]);
    if (m.selector.rfind("value", 0) == 0)
        return m.fail(ErrorCode::kBadArgument, "the block was made in another session, and runs only there");
    return Outcome::NotMine;
}

// A block's text, as it was written.
bool blockText(OopType oop, std::string* text) {
    const Object* object = lookup(oop);
    if (!object || object->cls != blockClass() || object->named.size() <= kBlockSlotText) return false;
    return stringBytes(object->named[kBlockSlotText], text);
}

}  // namespace zafdb
