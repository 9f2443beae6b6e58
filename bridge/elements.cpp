// Elements of Object[] arguments that must be reports.
#include <algorithm>
#include <cstdio>

#include "frame.h"
#include "local_ref.h"

jint firstForeignElementOf(jobjectArray array, jint count) {
    JNIEnv* e = env();
    // Elements past the end are no one's: the native that reaches one fails there.
    const jint present = std::min(count, e->GetArrayLength(array));
    for (jint i = 0; i < present; ++i) {
        jobject read = e->GetObjectArrayElement(array, i);
        if (holdPendingException()) return -1;
        LocalRef element(read);
        if (element.get() && !e->IsInstanceOf(element.get(), bridgeState.reportClass)) return i;
    }
    return -1;
}

ReturnCode failForeignElement(jobject exc, const char* native, const char* array, jint index) {
    char text[kTextRoom];
    std::snprintf(text, sizeof text, "%s(): element %d of %s is not a ToviZafReport", native, static_cast<int>(index),
                  array);
    return failGeneric(exc, text);
}
