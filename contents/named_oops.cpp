// _getNamedObjs and _putNamedObjs: a range of an object's named references to and from reports.
#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "reference_ranges.h"

namespace {

// The named read words its capacity refusal shorter than its twins do.
constexpr ReferenceRead kGetNamedObjs = {
    {"getNamedObjs",
     "getNamedObjs",
     "getNamedObjs(): startIndex < 1",
     {"getNamedObjs(): buffer size exceeded", "getNamedObjs(): numObjs < 0", "getNamedObjs(): reports is null",
      "getNamedObjs(): numObjs exceeds length of reports"},
     "getNamedObjs(): startIndex > 2147483647",
     "getNamedObjs(): target has no reference"},
    "Problem with GetObjectArrayElement in getNamedObjs()",
    false,
    &ZafRtlFuncs::ZafReadNamedOops};

constexpr ReferenceWrite kPutNamedObjs = {
    {"putNamedObjs",
     "putNamedObjs",
     "putNamedObjs(): startIndex < 1",
     {"putNamedObjs(): numObjs requested exceeds buffer size", "putNamedObjs(): numObjs < 0",
      "putNamedObjs(): reports is null", "putNamedObjs(): numObjs exceeds length of reports"},
     "putNamedObjs(): startIndex > 2147483647",
     "putNamedObjs(): target has no reference"},
    "Problem with GetObjectArrayElement in putNamedObjs()",
    "putNamedObjs(): report has no reference",
    &ZafRtlFuncs::ZafWriteNamedOops};

}  // namespace

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1getNamedObjs(JNIEnv* callEnv, jclass, jint session,
                                                                               jobject target, jlong startIndex,
                                                                               jint numObjs, jobjectArray reports,
                                                                               jobject exc) {
    return readReferenceRange(kGetNamedObjs, callEnv, session, target, startIndex, numObjs, reports, exc);
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1putNamedObjs(JNIEnv* callEnv, jclass, jint session,
                                                                               jobject target, jlong startIndex,
                                                                               jint numObjs, jobjectArray reports,
                                                                               jobject exc) {
    return writeReferenceRange(kPutNamedObjs, callEnv, session, target, startIndex, numObjs, reports, exc);
}
