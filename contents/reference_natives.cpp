// _getObjs, _putObjs, _getNamedObjs and _putNamedObjs: a range of an object's indexed or named
// references to and from reports, each native a table for the two implementations.
#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "reference_ranges.h"

namespace {

constexpr ReferenceRead kGetObjs = {{{"getObjs", "numObjs", "reports", false, ArrayUse::ElementsToTheEnd},
                                     "GetObjs",
                                     "getObjs(): target has no reference"},
                                    "Problem with GetObjectArrayElement in getObjs()",
                                    true,
                                    &ZafRtlFuncs::ZafReadOops};

// The element text keeps its established spelling "pubObjs()": callers match on it.
constexpr ReferenceWrite kPutObjs = {{{"putObjs", "numObjs", "reports", false, ArrayUse::ElementsToTheEnd},
                                      "putObjs",
                                      "putObjs(): target has no reference"},
                                     "Problem with GetObjectArrayElement in pubObjs()",
                                     "putObjs(): report has no reference",
                                     &ZafRtlFuncs::ZafWriteOops};

// The named read words its capacity refusal shorter than its twins do.
constexpr ReferenceRead kGetNamedObjs = {{{"getNamedObjs", "numObjs", "reports", true, ArrayUse::ElementsToTheEnd},
                                          "getNamedObjs",
                                          "getNamedObjs(): target has no reference"},
                                         "Problem with GetObjectArrayElement in getNamedObjs()",
                                         false,
                                         &ZafRtlFuncs::ZafReadNamedOops};

constexpr ReferenceWrite kPutNamedObjs = {{{"putNamedObjs", "numObjs", "reports", false, ArrayUse::ElementsToTheEnd},
                                           "putNamedObjs",
                                           "putNamedObjs(): target has no reference"},
                                          "Problem with GetObjectArrayElement in putNamedObjs()",
                                          "putNamedObjs(): report has no reference",
                                          &ZafRtlFuncs::ZafWriteNamedOops};

}  // namespace

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1getObjs(JNIEnv* callEnv, jclass, jint session,
                                                                          jobject target, jlong startIndex,
                                                                          jint numObjs, jobjectArray reports,
                                                                          jobject exc) {
    return readReferenceRange(kGetObjs, callEnv, session, target, startIndex, numObjs, reports, exc);
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1getNamedObjs(JNIEnv* callEnv, jclass, jint session,
                                                                               jobject target, jlong startIndex,
                                                                               jint numObjs, jobjectArray reports,
                                                                               jobject exc) {
    return readReferenceRange(kGetNamedObjs, callEnv, session, target, startIndex, numObjs, reports, exc);
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1putObjs(JNIEnv* callEnv, jclass, jint session,
                                                                          jobject target, jlong startIndex,
                                                                          jint numObjs, jobjectArray reports,
                                                                          jobject exc) {
    return writeReferenceRange(kPutObjs, callEnv, session, target, startIndex, numObjs, reports, exc);
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1putNamedObjs(JNIEnv* callEnv, jclass, jint session,
                                                                               jobject target, jlong startIndex,
                                                                               jint numObjs, jobjectArray reports,
                                                                               jobject exc) {
    return writeReferenceRange(kPutNamedObjs, callEnv, session, target, startIndex, numObjs, reports, exc);
}
