// Write streams, for building strings: `WriteStream on: String new`. A stream is an object of
// two named slots, the string it writes into and the number of bytes written; it writes over
// the string from its start and grows it, and contents answers a new string of what it wrote.
#include "methods.h"
#include "objects/object_args.h"
#include "objects/values.h"

namespace zafdb {

namespace {

// Makes write streams and runs their messages. streamMethod takes the class's creation messages
// first, then those of a stream, and passes the writing ones to write as bytes with the value to
// answer. The stream refers to the caller's string and does not copy it, so each write shows in
// that string, and the slots are checked again at each use.
OopType streamClass() {
    static const OopType cls = classNamed("WriteStream");
    return cls;
}

Outcome newStream(const Message& m) {
    const Object* string = lookup(m.args[0]);
    if (!string || string->cls != kStringClass) return m.wrongArgument("a String");
    if (const char* reason = readOnlyReason(m.args[0], *string))
        return m.fail(ErrorCode::kReadOnly, printString(m.args[0]) + " " + reason);
    // with: starts after the text and appends; on: starts at 0. On 'abc', writing 'x' gives 'abcx'
    // for with: but 'xbc' for on:, whose contents is then 'x'.
    const size_t position = m.is("with:") ? string->bytes.size() : 0;
    Object stream;
    stream.cls = streamClass();
    stream.named = {m.args[0], integerOop(static_cast<int64_t>(position))};
    return m.answer(allocate(std::move(stream)));
}

// Writes bytes at the stream's position, over what its string held there.
Outcome write(const Message& m, const Object& stream, const std::string& bytes, OopType answer) {
    int64_t position = 0;
    const Object* string = lookup(stream.named[0]);
    // A position equal to the size is valid and appends; one past it would leave a gap.
    if (!string || string->cls != kStringClass || !integerValue(stream.named[1], &position) || position < 0 ||
        static_cast<size_t>(position) > string->bytes.size())
        return m.fail(ErrorCode::kBadArgument, "the stream's string or position was changed");
    if (const char* reason = readOnlyReason(stream.named[0], *string))
        return m.fail(ErrorCode::kReadOnly, printString(stream.named[0]) + " " + reason);
    std::vector<uint8_t>& target = writable(stream.named[0])->bytes;
    const size_t at = static_cast<size_t>(position);
    // Grows only, never shrinks: 'abcdef' at position 2 given 'xy' becomes 'abxyef', with the
    // position then 4.
    if (target.size() < at + bytes.size()) target.resize(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), target.begin() + static_cast<std::ptrdiff_t>(at));
    recordChange(stream.named[0]);
    writable(m.receiver)->named[1] = integerOop(static_cast<int64_t>(at + bytes.size()));
    recordChange(m.receiver);
    return m.answer(answer);
}

}  // namespace

Outcome streamMethod(const Message& m) {
    if (m.receiver == streamClass() && (m.is("on:") || m.is("with:"))) return newStream(m);
    const Object* object = lookup(m.receiver);
    if (!object || object->cls != streamClass() || object->named.size() < 2) return Outcome::NotMine;
    const Object stream = *object;
    if (m.is("contents")) {
        std::string bytes;
        int64_t position = 0;
        if (!stringBytes(stream.named[0], &bytes) || !integerValue(stream.named[1], &position) || position < 0)
            return m.fail(ErrorCode::kBadArgument, "the stream's string or position was changed");
        // Bytes past the position are left out; substr stops at the string's end if it has become
        // shorter than the position.
        return m.answer(newString(bytes.substr(0, static_cast<size_t>(position))));
    }
    if (m.is("nextPutAll:")) {
        std::string bytes;
        // The position counts bytes, one to a character, so double-byte strings are refused, as
        // nextPut: refuses codes above 0xFF.
        if (!stringBytes(m.args[0], &bytes) || classOf(m.args[0]) == kDoubleByteStringClass)
            return m.wrongArgument("a string");
        return write(m, stream, bytes, m.args[0]);
    }
    if (m.is("nextPut:")) {
        if (!isCharOop(m.args[0]) || charCode(m.args[0]) > 0xFF) return m.wrongArgument("a one-byte character");
        return write(m, stream, std::string(1, static_cast<char>(charCode(m.args[0]))), m.args[0]);
    }
    // From here on the stream itself is answered, where nextPutAll: and nextPut: answer their
    // argument.
    if (m.is("print:")) return write(m, stream, printString(m.args[0]), m.receiver);
    if (m.is("space")) return write(m, stream, " ", m.receiver);
    if (m.is("tab")) return write(m, stream, "\t", m.receiver);
    if (m.is("cr")) return write(m, stream, "\n", m.receiver);
    return Outcome::NotMine;
}

}  // namespace zafdb
