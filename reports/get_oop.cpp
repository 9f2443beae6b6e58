// Report to reference: a report names a reference already, or carries a plain value that
// becomes one (encoded here, encoded by the client library, or made as a new object).
#include <limits>

#include "frame.h"
#include "report_fields.h"

namespace {

// A reference resulted: the caller and the Java side both learn it.
void produce(jobject report, OopType ref, OopType* oop) {
    *oop = ref;
    setReportOop(report, RF_OOP, ref);
}

// Encoded values are in place before the check, and stay in place when it fails.
ReturnCode produceThenCheck(int32_t session, jobject report, OopType ref, OopType* oop, jobject exc) {
    produce(report, ref, oop);
    if (pollPendingError(exc)) return failReported(session);
    return RC_OK;
}

jlong valueLong(jobject report) {
    return env()->GetLongField(report, reportField(RF_VALUE_LONG));
}

OopType characterOop(jlong code) {
    return (low32(code) & 0xFFFFu) * 32u + CHAR_TAG;
}

OopType integerOop(jlong value) {
    return zaf().ZafOopOfInt(static_cast<int32_t>(low32(value)));
}

// VT_STRING and VT_DBSTRING: one pin, handed over as it lies in memory.
ReturnCode newString(int32_t session, jobject report, bool doubleByte, OopType* oop, jobject exc) {
    JNIEnv* e = env();
    auto text = static_cast<jstring>(e->GetObjectField(report, reportField(RF_VALUE_STRING)));
    if (!text) return failGeneric(exc, "getOop(): valueString is null");
    // The byte count the client library takes is 32 bits: two bytes a unit overflow it past
    // 2^30 units. Measured before pinning, so that nothing is copied for a refused string.
    const int64_t length = doubleByte ? static_cast<int64_t>(e->GetStringLength(text)) * 2
                                      : static_cast<int64_t>(e->GetStringUTFLength(text));
    if (length < 0 || length > std::numeric_limits<int32_t>::max()) {
        e->DeleteLocalRef(text);
        return failGeneric(exc, "getOop(): valueString is longer than 2147483647 bytes");
    }
    const void* chars = doubleByte ? static_cast<const void*>(pinStringUtf16(text)) : pinStringUtf8(text);
    if (!chars) {
        e->DeleteLocalRef(text);
        return failAllocation();
    }
    // From here on the pin keeps `text` until the native's release; a failure has released it.
    OopType object = 0;
    ReturnCode result =
        writeDatabaseString(session, doubleByte, chars, static_cast<int32_t>(length), &object, exc, nullptr);
    if (result != RC_OK) {
        e->DeleteLocalRef(text);
        return result;
    }
    produce(report, object, oop);
    return RC_OK;
}

ReturnCode newCalendar(int32_t session, jobject report, OopType* oop, jobject exc) {
    JNIEnv* e = env();
    const jlong milliseconds = valueLong(report);
    const jint year = e->GetIntField(report, reportField(RF_VALUE_INT1));
    const jint dayOfYear = e->GetIntField(report, reportField(RF_VALUE_INT2));
    debugTrace("    CALENDAR: yr %d day %d ms %lld\n", static_cast<int>(year), static_cast<int>(dayOfYear),
               static_cast<long long>(milliseconds));
    const CalendarFields fields = {static_cast<int32_t>(year), static_cast<int32_t>(dayOfYear),
                                   static_cast<int32_t>(low32(milliseconds)), NIL_OOP};
    const OopType calendar = zaf().ZafNewCalendar(CALENDAR_CLASS_OOP, &fields);
    if (pollPendingError(exc)) return failReported(session);
    produce(report, calendar, oop);
    return RC_OK;
}

ReturnCode valueToOop(int32_t session, jobject report, jbyte valueType, OopType* oop, jobject exc) {
    switch (valueType) {
        case VT_NONE:
            return RC_OK;
        case VT_NIL:
            produce(report, NIL_OOP, oop);
            return RC_OK;
        case VT_BOOLEAN:
            return produceThenCheck(session, report, valueLong(report) != 0 ? TRUE_OOP : FALSE_OOP, oop, exc);
        case VT_CHARACTER:
            return produceThenCheck(session, report, characterOop(valueLong(report)), oop, exc);
        case VT_INTEGER:
            return produceThenCheck(session, report, integerOop(valueLong(report)), oop, exc);
        case VT_DOUBLE: {
            const jdouble value = env()->GetDoubleField(report, reportField(RF_VALUE_DOUBLE));
            return produceThenCheck(session, report, zaf().ZafOopOfDouble(value), oop, exc);
        }
        case VT_STRING:
            return newString(session, report, false, oop, exc);
        case VT_DBSTRING:
            return newString(session, report, true, oop, exc);
        case VT_CALENDAR:
            return newCalendar(session, report, oop, exc);
        default:  // VT_BYTES, VT_OOPS and unknown codes carry no value to convert
            debugTrace("    getOop(): Logic error in case statement\n");
            return RC_OK;
    }
}

}  // namespace

ReturnCode getOop(int32_t session, jobject report, OopType* oop, jobject exc) {
    *oop = 0;  // no reference yet
    if (!report) return failGeneric(exc, kNullReportText);
    JNIEnv* e = env();
    if (e->GetByteField(report, reportField(RF_OBJ_TYPE)) != OBJ_NO_OOP) {
        *oop = low32(e->GetLongField(report, reportField(RF_OOP)));
        return RC_OK;
    }
    return valueToOop(session, report, e->GetByteField(report, reportField(RF_VALUE_TYPE)), oop, exc);
}

ReturnCode referenceOfReport(int32_t session, jobject report, OopType* oop, jobject exc, const char* noReferenceText,
                             const char* nullReportText) {
    *oop = 0;
    if (!report) return failGeneric(exc, nullReportText ? nullReportText : noReferenceText);
    if (ReturnCode code = getOop(session, report, oop, exc); code != RC_OK) return code;
    if (*oop == 0) return failGeneric(exc, noReferenceText);
    return RC_OK;
}
