// Local references to the elements of Java object arrays, given back as loops move on.
#ifndef TOVIZAF_LOCAL_REF_H
#define TOVIZAF_LOCAL_REF_H

#include "bridge.h"

// Deletes the local reference it holds when it goes out of scope, so that a loop over an
// array holds one element at a time whatever path leaves an iteration.
class LocalRef {
public:
    explicit LocalRef(jobject ref) : ref_(ref) {}
    ~LocalRef() {
        if (ref_) env()->DeleteLocalRef(ref_);
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    jobject get() const { return ref_; }

private:
    jobject ref_;
};

// Element `index` of `array`, or null when there is none: a null element, or an index past
// the end, whose Java exception is then held aside for the caller.
inline jobject arrayElement(jobjectArray array, jint index) {
    jobject element = env()->GetObjectArrayElement(array, index);
    if (holdPendingException()) return nullptr;
    return element;
}

// The index of the first of an array's `count` elements that is neither null nor a
// ToviZafReport, or -1 when there is none: field IDs of a report used on anything else bring
// the VM down. A ToviZafReport[] holds nothing else, so only another array's elements are
// read (elements.cpp), as many as it holds of the `count`. An element that cannot be read
// ends the search; its exception is held.
jint firstForeignElementOf(jobjectArray array, jint count);
inline jint firstForeignElement(jobjectArray array, jint count) {
    if (count <= 0 || env()->IsInstanceOf(array, bridgeState.reportArrayClass)) return -1;
    return firstForeignElementOf(array, count);
}

// Refuses a call for its foreign element: "<native>(): element <index> of <array> is not a
// ToviZafReport", -1.
[[nodiscard]] ReturnCode failForeignElement(jobject exc, const char* native, const char* array, jint index);

#endif  // TOVIZAF_LOCAL_REF_H
