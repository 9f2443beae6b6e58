// How the store represents the values it gives a class of their own, and constructors and
// decoders for them. Every part of the database (operations, execution) goes through these,
// so one representation holds everywhere:
//   SmallInteger  immediate, value * 4 + 3, for -2^29 .. 2^29-1
//   LargeInteger  bytes: the 64-bit two's-complement value, 8 bytes little-endian
//   Float (1521)  bytes: the IEEE double, 8 bytes little-endian
//   String (1169) bytes: modified UTF-8; Symbol the same, a subclass of String
//   DoubleByteString (1553) bytes: UTF-16 code units, 2 bytes each, little-endian
//   Calendar (1857) named: year, day of the year, milliseconds (integers), extraRef
//   Array (1189)  pointers: the elements in the indexed part
#ifndef ZAFCLIENT_VALUES_H
#define ZAFCLIENT_VALUES_H

#include <cstdint>
#include <string>
#include <vector>

#include "database.h"

namespace zafdb {

OopType classNamed(const char* name);  // a class defined at bootstrap; 0 when there is none

OopType integerOop(int64_t value);               // small integer when it fits, else a new LargeInteger
bool integerValue(OopType oop, int64_t* value);  // small or large integer
OopType newFloat(double value);
bool floatValue(OopType oop, double* value);
OopType newString(const std::string& bytes);
OopType newSymbol(const std::string& name);   // the same name gives the same symbol
OopType findSymbol(const std::string& name);  // 0 when no symbol of that name was made
OopType newDoubleByteString(const std::u16string& units);
bool stringBytes(OopType oop, std::string* bytes);  // any byte-format kind of the string class
OopType newArray(const std::vector<OopType>& elements);
OopType newInstance(OopType cls);  // named slots nil, empty indexed part; 0 when cls makes none

// The most named slots an instance has: a class made through the table may name any count.
constexpr int64_t kMaxNamedSize = 65535;
// The refusal of a new instance of cls when its named size is no count of slots an object can
// have ("" when it can be made: a slot that holds no integer names none).
std::string namedSizeRefusal(OopType cls);

inline bool isBoolOop(OopType oop) {
    return oop == kTrue || oop == kFalse;
}
inline OopType boolOop(bool value) {
    return value ? kTrue : kFalse;
}

}  // namespace zafdb

#endif  // ZAFCLIENT_VALUES_H
