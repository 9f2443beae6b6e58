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

// ToviZafReport.objType: OBJ_SPECIAL is an immediate; OBJ_NO_OOP (-1, bridge.h), from Java,
// says that the value fields carry the value.
constexpr jbyte OBJ_POINTERS = 0, OBJ_BYTES = 1, OBJ_FORMAT2 = 2, OBJ_SPECIAL = 3;

// ToviZafReport.valueType
constexpr jbyte VT_NONE = -1, VT_NIL = 0, VT_BOOLEAN = 1, VT_CHARACTER = 2, VT_INTEGER = 3, VT_DOUBLE = 4, VT_BYTES = 5,
                VT_OOPS = 6, VT_STRING = 7, VT_DBSTRING = 8, VT_CALENDAR = 9;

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
