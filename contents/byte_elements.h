// The one way the byte natives reach a Java byte[]'s contents: the client library reads into
// and writes from the array's own elements, with no copy of the bridge's own.
#ifndef TOVIZAF_BYTE_ELEMENTS_H
#define TOVIZAF_BYTE_ELEMENTS_H

#include "bridge.h"

// Obtains the elements on construction and gives them back in mode 0 (copied back where the
// VM made a copy, then freed) by release() or, at the latest, when it goes out of scope.
class ByteElements {
public:
    explicit ByteElements(jbyteArray array) : array_(array), elements_(env()->GetByteArrayElements(array, nullptr)) {
        holdPendingException();
    }
    ~ByteElements() { release(); }
    ByteElements(const ByteElements&) = delete;
    ByteElements& operator=(const ByteElements&) = delete;

    jbyte* data() const { return elements_; }  // null: the elements could not be obtained

    void release() {
        if (!elements_) return;
        env()->ReleaseByteArrayElements(array_, elements_, 0);
        elements_ = nullptr;
    }

private:
    jbyteArray array_;
    jbyte* elements_;
};

#endif  // TOVIZAF_BYTE_ELEMENTS_H
