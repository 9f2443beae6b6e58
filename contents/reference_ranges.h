// One implementation for the indexed and the named twins: a range of references read into
// reports, or written from reports, through the start-up's oopBuffer.
#ifndef TOVIZAF_REFERENCE_RANGES_H
#define TOVIZAF_REFERENCE_RANGES_H

#include "ranges.h"

struct ReferenceRead {
    RangeNames names;
    const char* elementMissing;
    bool traceFetched;  // only the indexed read writes its "oopsFetched" line
    int32_t (*ZafRtlFuncs::*read)(OopType oop, int32_t index, OopType* dest, int32_t count);
};

struct ReferenceWrite {
    RangeNames names;
    const char* elementMissing;
    const char* reportWithoutReference;
    void (*ZafRtlFuncs::*write)(OopType oop, int32_t index, const OopType* oops, int32_t count);
};

// The whole native, call frame included.
ReturnCode readReferenceRange(const ReferenceRead& how, JNIEnv* callEnv, jint session, jobject target, jlong startIndex,
                              jint count, jobjectArray reports, jobject exc);
ReturnCode writeReferenceRange(const ReferenceWrite& how, JNIEnv* callEnv, jint session, jobject target,
                               jlong startIndex, jint count, jobjectArray reports, jobject exc);

#endif  // TOVIZAF_REFERENCE_RANGES_H
