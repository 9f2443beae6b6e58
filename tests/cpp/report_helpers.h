// Helpers of the report tests: the two report natives, the conversions called in a native's
// context, and what a described heap object of the store reads as.
#ifndef TOVIZAF_TEST_REPORT_HELPERS_H
#define TOVIZAF_TEST_REPORT_HELPERS_H

#include <gtest/gtest.h>

#include "failing_jni.h"
#include "frame.h"
#include "harness.h"
#include "records.h"
#include "store.h"

namespace report_helpers {

using namespace records;
using namespace store;
using failing_jni::FailingJni;

// The report tests preload 16 bytes (4 references) unless they say otherwise.
constexpr jint kPreload = 16;
constexpr Start kReportStart = {.preloadSize = kPreload};
constexpr Start kReportTrace = {.debugLevel = 2, .preloadSize = kPreload};

// What a described heap object of the store reads as, before the value fields.
inline Description heapDescription(OopType oop) {
    const Stored stored = object(oop);
    const Stored cls = object(stored.cls);
    Description d;
    d.oop = oop;
    d.classOop = stored.cls;
    d.classHistoryOop = cls.named.at(ZAF_STANDIN_CLASS_SLOT_HISTORY - 1);
    d.objType = static_cast<jbyte>(stored.format);
    d.namedSize = static_cast<jint>(stored.named.size());
    d.indexedSize = static_cast<jlong>(stored.format == 1 ? stored.bytes.size() : stored.indexed.size());
    d.isCollection = cls.named.at(ZAF_STANDIN_CLASS_SLOT_IS_COLLECTION - 1) == kTrue;
    return d;
}

inline jint setup(jobject report, jobject exc) {
    return harness::callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1setup, kSession, report, exc);
}

inline jint isKindOf(jobject report, jobject aClass, jobject exc) {
    return harness::callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1isKindOf, kSession, report, aClass, exc);
}

// The shared conversions, run as a native would run them but without the frame's own
// session steps, so that what is pending when they start is the test's choice.
inline jint runGetOop(jobject report, OopType* oop, jobject exc) {
    return harness::callNative(
        +[](JNIEnv* e, jclass, jobject r, OopType* out, jobject x) -> jint {
            NativeCall call(e, x);
            return getOop(kSession, r, out, x);
        },
        report, oop, exc);
}

inline jint runFillReport(OopType oop, jobject report, jobject exc, bool fetchInfo) {
    return harness::callNative(
        +[](JNIEnv* e, jclass, OopType o, jobject r, jobject x, bool fetch) -> jint {
            NativeCall call(e, x);
            return fillReport(kSession, o, r, x, fetch);
        },
        oop, report, exc, fetchInfo);
}

}  // namespace report_helpers

#endif  // TOVIZAF_TEST_REPORT_HELPERS_H
