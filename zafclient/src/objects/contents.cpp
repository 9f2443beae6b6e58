// Reading and writing ranges of an object's bytes, indexed references and named references.
#include <algorithm>
#include <cstring>

#include "objects/ranges.h"
#include "table/operations.h"

namespace zafdb {

namespace {

// Where a range of references lives: the indexed part grows at its end, the named part has
// the size its class gave it.
struct ReferencePart {
    // The operation name that the shared checks put in front of their error texts, so that an
    // error names the entry the client called.
    const char* readName;
    const char* writeName;
    Holds holds;
    Growth growth;
    // A pointer to member that selects Object::oops or Object::named, which lets one read and one
    // write function serve both parts.
    std::vector<OopType> Object::*elements;
};

// Indexed references exist only in the pointer formats, so a byte object is refused here; named
// slots are open to either format, hence Holds::Anything below.
constexpr ReferencePart kIndexed = {"ZafReadOops", "ZafWriteOops", Holds::References, Growth::AtEnd, &Object::oops};
constexpr ReferencePart kNamed = {"ZafReadNamedOops", "ZafWriteNamedOops", Holds::Anything, Growth::Fixed,
                                  &Object::named};

// The answer 0 stands both for a refused call and for a range with nothing in it; only the raised
// error tells them apart.
int32_t readReferences(const ReferencePart& part, OopType oop, int32_t index, OopType* dest, int32_t count) {
    if (!requireSession(part.readName)) return 0;
    const Object* object = contentsTarget(part.readName, oop, part.holds);
    if (!object) return 0;
    const std::vector<OopType>& elements = object->*part.elements;
    Span span;
    if (!readSpan(part.readName, index, count, dest, elements.size(), &span)) return 0;
    std::copy_n(elements.begin() + static_cast<std::ptrdiff_t>(span.first), span.count, dest);
    return static_cast<int32_t>(span.count);
}

// Every check runs before the object is touched, so a refused write leaves it as it was, even when
// only the last of the new references is bad.
void writeReferences(const ReferencePart& part, OopType oop, int32_t index, const OopType* source, int32_t count) {
    if (!requireSession(part.writeName)) return;
    const Object* object = contentsTarget(part.writeName, oop, part.holds, Access::Write);
    if (!object) return;
    Span span;
    if (!writeSpan(part.writeName, index, count, source, (object->*part.elements).size(), part.growth, &span)) return;
    if (!validReferences(part.writeName, source, count)) return;
    // Placed after the checks: an empty write at a bad index or to a read-only object still
    // raises, while a valid one neither asks for a writable object nor records a change.
    if (span.count == 0) return;  // nothing changes
    std::vector<OopType>& elements = writable(oop)->*part.elements;
    // Only the indexed part can grow, since writeSpan has refused a Fixed range that runs past the
    // end. With 3 elements, index 4 and count 2 give first 3, and the vector is resized to 5
    // before the copy.
    if (span.first + span.count > elements.size()) elements.resize(span.first + span.count);
    std::copy_n(source, span.count, elements.begin() + static_cast<std::ptrdiff_t>(span.first));
    recordChange(oop);
}

}  // namespace

int32_t opReadBytes(OopType oop, int32_t index, void* dest, int32_t count) {
    if (!requireSession("ZafReadBytes")) return 0;
    const Object* object = contentsTarget("ZafReadBytes", oop, Holds::Bytes);
    if (!object) return 0;
    Span span;
    if (!readSpan("ZafReadBytes", index, count, dest, object->bytes.size(), &span)) return 0;
    // An empty read may come with a null dest, and memcpy must not be given a null pointer even
    // for zero bytes.
    if (span.count) std::memcpy(dest, object->bytes.data() + span.first, span.count);
    return static_cast<int32_t>(span.count);
}

int32_t opReadOops(OopType oop, int32_t index, OopType* dest, int32_t count) {
    return readReferences(kIndexed, oop, index, dest, count);
}

void opWriteOops(OopType oop, int32_t index, const OopType* oops, int32_t count) {
    writeReferences(kIndexed, oop, index, oops, count);
}

int32_t opReadNamedOops(OopType oop, int32_t index, OopType* dest, int32_t count) {
    return readReferences(kNamed, oop, index, dest, count);
}

void opWriteNamedOops(OopType oop, int32_t index, const OopType* oops, int32_t count) {
    writeReferences(kNamed, oop, index, oops, count);
}

}  // namespace zafdb
