// Reference to report: what a reference is, written into a ToviZafReport.
#include "frame.h"
#include "object_info.h"
#include "report_fields.h"

namespace {

void setValueType(jobject report, jbyte valueType) {
    env()->SetByteField(report, reportField(RF_VALUE_TYPE), valueType);
}

void setValueLong(jobject report, jlong value) {
    env()->SetLongField(report, reportField(RF_VALUE_LONG), value);
}

// Nil, booleans, characters and small integers, told apart by their tags in this order.
ReturnCode fillImmediate(int32_t session, OopType oop, jobject report, jobject exc) {
    env()->SetByteField(report, reportField(RF_OBJ_TYPE), OBJ_SPECIAL);
    if (oop == NIL_OOP) {
        setValueType(report, VT_NIL);
        return RC_OK;
    }
    if ((oop & TAG_MASK) == BOOL_TAG) {
        setValueType(report, VT_BOOLEAN);
        setValueLong(report, zaf().ZafBoolOf(oop) != 0 ? 1 : 0);
        return RC_OK;
    }
    if ((oop & TAG_MASK) == CHAR_TAG) {
        setValueType(report, VT_CHARACTER);
        setValueLong(report, static_cast<int8_t>(zaf().ZafCharOf(oop) & 0xFF));
        return RC_OK;
    }
    if ((oop & SMALLINT_MASK) == SMALLINT_TAG) {
        const int32_t value = static_cast<int32_t>(oop) >> 2;
        if (pollPendingError(exc)) return failReported(session);
        setValueType(report, VT_INTEGER);
        setValueLong(report, value);
        return RC_OK;
    }
    return failGeneric(exc, "Logic error:  Bad object type");
}

ReturnCode fillContents(OopType oop, const ObjectInfo& info, int64_t indexedSize, jbyte format, jobject report,
                        jobject exc) {
    switch (format) {
        case OBJ_BYTES:
            return fillByteContents(oop, info, indexedSize, report);
        case OBJ_POINTERS:
        case OBJ_FORMAT2:
            return fillPointerContents(oop, info, report);
        case OBJ_SPECIAL:
            return failGeneric(exc, "Logic error:  Special oop processing");
        default:  // formats 4 to 7 describe nothing more
            return RC_OK;
    }
}

// Class, class history, sizes, format and collection flag, in this order.
void fillDescription(OopType oop, const ObjectInfo& info, int64_t indexedSize, jbyte format, jobject report) {
    JNIEnv* e = env();
    infoTrace("Set oop %ld class to %ld\n", asLong32(oop), asLong32(info.objClass));
    setReportOop(report, RF_CLASS_OOP, info.objClass);
    const OopType history = zaf().ZafReadSlot(info.objClass, CLASS_HISTORY_SLOT);
    // An error of the history read is taken and dropped: the description goes on without it.
    zaf().ZafPollError(&bridgeState.lastError);
    infoTrace("Set oop %ld class history to %ld\n", asLong32(oop), asLong32(history));
    setReportOop(report, RF_CLASS_HISTORY_OOP, history);
    e->SetIntField(report, reportField(RF_NAMED_SIZE), info.namedSize);
    e->SetLongField(report, reportField(RF_INDEXED_SIZE), indexedSize);
    e->SetByteField(report, reportField(RF_OBJ_TYPE), format);
    const bool collection = (info.bits & ZAF_INFO_COLLECTION_BIT) != 0;
    e->SetBooleanField(report, reportField(RF_IS_COLLECTION), collection ? JNI_TRUE : JNI_FALSE);
}

ReturnCode fillHeapObject(int32_t session, OopType oop, jobject report, jobject exc, bool fetchInfo) {
    zaf().ZafKeepOops(&oop, 1);
    if (pollPendingError(exc)) return failReported(session);
    if (!fetchInfo) return RC_OK;

    ZafObjInfo record{};
    int32_t preloaded = 0;  // the client library's count; the sizes in the record bound the copy
    if (!zaf().ZafFetchObjInfo(oop, 1, bridgeState.preloadSize, &record, bridgeState.byteBuffer, &preloaded)) {
        if (pollPendingError(exc)) return failReported(session);
        return failGeneric(exc, "Failure in ZafFetchObjInfo() call");
    }
    const ObjectInfo info = decodeObjectInfo(record);
    // Wider than the operands: no answer of the client library can overflow it.
    const int64_t indexedSize = static_cast<int64_t>(info.objSize) - info.namedSize;
    const jbyte format = static_cast<jbyte>((info.bits >> ZAF_INFO_FORMAT_SHIFT) & 7u);
    fillDescription(oop, info, indexedSize, format, report);
    if (ReturnCode result = fillContents(oop, info, indexedSize, format, report, exc); result != RC_OK) return result;
    if (pollPendingError(exc)) return failReported(session);
    return RC_OK;
}

}  // namespace

ReturnCode fillReport(int32_t session, OopType oop, jobject report, jobject exc, bool fetchInfo) {
    if (!report) return failGeneric(exc, "fillReport(): report is null");
    if (oop == 0) {
        if (ReturnCode result = getOop(session, report, &oop, exc); result != RC_OK) return result;
    }
    setReportOop(report, RF_OOP, oop);
    if (oop == 0 || oop == 1) return RC_OK;  // no reference, or the one that is no object
    if (oop & IMMEDIATE_BIT) return fillImmediate(session, oop, report, exc);
    return fillHeapObject(session, oop, report, exc, fetchInfo);
}
