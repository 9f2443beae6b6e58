// References: the fixed ones, and the tags by which a reference tells what it is. Every part
// of the embedded library (store, operations, language) reads and makes references through
// these alone.
#ifndef ZAFCLIENT_REFERENCES_H
#define ZAFCLIENT_REFERENCES_H

#include <cstdint>

#include "zafrtl.h"

namespace zafdb {

// Fixed references. Heap references have the low two bits 01; immediates have bit value 2 set.
// Those of the bridge's start-up table of fixed values mean here: 10 nil, 6 false, 38 true,
// 1045 Object, 1049 Class, 1189 Array, 1197 SmallInteger, 1209 Boolean, 1213 Character,
// 1733 UndefinedObject, 3613 the category of every error; 3, 7 and the two bounds are the
// small integers 0, 1, -2^29 and 2^29-1.
constexpr OopType kNil = 10;
constexpr OopType kFalse = 6;
constexpr OopType kTrue = 38;
constexpr OopType kObjectClass = 1045;
constexpr OopType kClassClass = 1049;
constexpr OopType kStringClass = 1169;
constexpr OopType kArrayClass = 1189;
constexpr OopType kSmallIntegerClass = 1197;
constexpr OopType kBooleanClass = 1209;
constexpr OopType kCharacterClass = 1213;
constexpr OopType kStringKind = 1257;
constexpr OopType kFloatClass = 1521;
constexpr OopType kDoubleByteStringClass = 1553;
constexpr OopType kUndefinedObjectClass = 1733;
constexpr OopType kCalendarClass = 1857;
constexpr OopType kErrorCategory = 3613;

// Tags. Immediates have bit value 2 set; heap references end in the bits 01 and carry their
// slot above them.
constexpr OopType kImmediateBit = 2;
constexpr OopType kHeapTagMask = 3;
constexpr OopType kHeapTag = 1;
constexpr int kSlotShift = 2;
constexpr OopType kCharTagMask = 0x1F;
constexpr OopType kCharTag = 14;
constexpr int kCharShift = 5;
constexpr OopType kSmallIntTagMask = 3;
constexpr OopType kSmallIntTag = 3;
constexpr int kSmallIntShift = 2;

inline OopType heapRef(uint32_t slot) {
    return static_cast<OopType>((slot << kSlotShift) | kHeapTag);
}
inline uint32_t slotOf(OopType oop) {
    return oop >> kSlotShift;
}

// Character references: code * 32 + 14, for the Unicode code points.
constexpr uint32_t kMaxCharCode = 0x10FFFF;
inline OopType charOop(uint32_t code) {
    return (code << kCharShift) + kCharTag;
}
inline bool isCharOop(OopType oop) {
    return (oop & kCharTagMask) == kCharTag;
}
inline uint32_t charCode(OopType oop) {
    return oop >> kCharShift;
}

// Small-integer references: value * 4 + 3, for -2^29 .. 2^29-1.
constexpr int32_t kSmallIntMin = -(1 << 29);
constexpr int32_t kSmallIntMax = (1 << 29) - 1;
inline OopType smallIntOop(int32_t value) {
    return (static_cast<OopType>(value) << kSmallIntShift) + kSmallIntTag;
}
inline int32_t smallIntValue(OopType oop) {
    return static_cast<int32_t>(oop) >> kSmallIntShift;
}
inline bool isSmallInt(OopType oop) {
    return (oop & kSmallIntTagMask) == kSmallIntTag;
}

}  // namespace zafdb

#endif  // ZAFCLIENT_REFERENCES_H
