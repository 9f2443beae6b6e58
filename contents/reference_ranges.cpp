#include "reference_ranges.h"

#include <algorithm>

#include "local_ref.h"

namespace {

// The range's checks, the reports array's (nothing in it that a report's field IDs would be
// used on wrongly), then the target: a refused call has converted and written nothing.
ReturnCode enterReferenceRange(const RangeNames& names, jint session, jobject target, jlong startIndex, jint count,
                               jobjectArray reports, OopType* oop, jobject exc) {
    ReturnCode code = checkRange(names, session, startIndex, count, bridgeState.bufferOops, reports, exc);
    if (code != RC_OK) return code;
    const jint foreign = firstForeignElement(reports, count);
    if (foreign >= 0) return failForeignElement(exc, names.count.native, "reports", foreign);
    return targetOf(names, session, target, oop, exc);
}

}  // namespace

ReturnCode readReferenceRange(const ReferenceRead& how, JNIEnv* callEnv, jint session, jobject target, jlong startIndex,
                              jint count, jobjectArray reports, jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    OopType oop;
    ReturnCode code = enterReferenceRange(how.names, session, target, startIndex, count, reports, &oop, exc);
    if (code != RC_OK) return code;

    int32_t fetched = (zaf().*how.read)(oop, static_cast<int32_t>(startIndex), bridgeState.oopBuffer, count);
    if (pollPendingError(exc)) return failReported(session);
    // Only what was asked for exists in oopBuffer, whatever the answer says.
    fetched = std::clamp<int32_t>(fetched, 0, count);
    if (how.traceFetched)
        debugTrace("%d:  GetObjs oopsFetched: %d\n", static_cast<int>(session), static_cast<int>(fetched));

    for (int32_t i = 0; i < fetched; ++i) {
        LocalRef report(arrayElement(reports, i));
        if (!report.get()) return failGeneric(exc, how.elementMissing);
        ReturnCode filled = fillReport(session, bridgeState.oopBuffer[i], report.get(), exc, false);
        if (filled != RC_OK) return returnWith(filled);
    }
    debugTrace("%s completed.\n", how.names.count.native);
    return returnWith(fetched);
}

ReturnCode writeReferenceRange(const ReferenceWrite& how, JNIEnv* callEnv, jint session, jobject target,
                               jlong startIndex, jint count, jobjectArray reports, jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    OopType oop;
    ReturnCode code = enterReferenceRange(how.names, session, target, startIndex, count, reports, &oop, exc);
    if (code != RC_OK) return code;

    // Every report is converted before anything is stored, so a failure stores nothing.
    for (int32_t i = 0; i < count; ++i) {
        LocalRef report(arrayElement(reports, i));
        if (!report.get()) return failGeneric(exc, how.elementMissing);
        ReturnCode converted =
            referenceOf(session, report.get(), &bridgeState.oopBuffer[i], exc, how.reportWithoutReference);
        if (converted != RC_OK) return converted;
    }
    (zaf().*how.write)(oop, static_cast<int32_t>(startIndex), bridgeState.oopBuffer, count);
    if (pollPendingError(exc)) return failReported(session);
    debugTrace("%s completed.\n", how.names.count.native);
    return returnWith(RC_OK);
}
