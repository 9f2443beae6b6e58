// The codes of a report's objType and valueType, and the field access the conversions share.
#ifndef TOVIZAF_REPORT_FIELDS_H
#define TOVIZAF_REPORT_FIELDS_H

#include "bridge.h"

// Fixed references the conversions make and recognise.
constexpr OopType FALSE_OOP = 6;
constexpr OopType TRUE_OOP = 38;
constexpr OopType IMMEDIATE_BIT = 2;
constexpr OopType STRING_CLASS_OOP = 1169;
constexpr OopType STRING_KIND_OOP = 1257;
constexpr OopType DOUBLE_CLASS_OOP = 1521;
constexpr OopType DBSTRING_CLASS_OOP = 1553;
constexpr OopType CALENDAR_CLASS_OOP = 1857;

// ToviZafReport.objType
// OBJ_NO_OOP (-1, bridge.h): from Java, the value fields carry the value
constexpr jbyte OBJ_POINTERS = 0;
constexpr jbyte OBJ_BYTES = 1;
constexpr jbyte OBJ_FORMAT2 = 2;
constexpr jbyte OBJ_SPECIAL = 3;  // an immediate

// ToviZafReport.valueType
constexpr jbyte VT_NONE = -1;
constexpr jbyte VT_NIL = 0;
constexpr jbyte VT_BOOLEAN = 1;
constexpr jbyte VT_CHARACTER = 2;
constexpr jbyte VT_INTEGER = 3;
constexpr jbyte VT_DOUBLE = 4;
constexpr jbyte VT_BYTES = 5;
constexpr jbyte VT_OOPS = 6;
constexpr jbyte VT_STRING = 7;
constexpr jbyte VT_DBSTRING = 8;
constexpr jbyte VT_CALENDAR = 9;

// Tags of immediate references.
constexpr OopType TAG_MASK = 0x1F;
constexpr OopType BOOL_TAG = 6;   // under TAG_MASK
constexpr OopType CHAR_TAG = 14;  // under TAG_MASK
constexpr OopType SMALLINT_MASK = 3;
constexpr OopType SMALLINT_TAG = 3;  // under SMALLINT_MASK
constexpr int32_t CLASS_HISTORY_SLOT = 12;

inline jfieldID reportField(ReportField field) {
    return bridgeState.fieldIds.report[field];
}

inline void setReportOop(jobject report, ReportField field, OopType oop) {
    env()->SetLongField(report, reportField(field), widenOop(oop));
}

#endif  // TOVIZAF_REPORT_FIELDS_H
