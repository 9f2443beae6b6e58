// The one way the byte natives reach a Java byte[]'s contents: the client library reads into
// and writes from byteBuffer, which the count limit of bufferSize fits, and only the range
// asked for is copied between it and the array. The cost follows the count, and the rest of
// the array is never read or written, whatever its length.
#ifndef TOVIZAF_BYTE_ELEMENTS_H
#define TOVIZAF_BYTE_ELEMENTS_H

#include <algorithm>

#include "bridge.h"

// Copies the first `count` elements of the array into byteBuffer (the count was checked
// against bufferSize and the array's length). False: the VM refused, its exception held.
inline bool takeBytes(jbyteArray array, jint count) {
    if (count <= 0) return true;
    env()->GetByteArrayRegion(array, 0, count, reinterpret_cast<jbyte*>(bridgeState.byteBuffer));
    return !holdPendingException();
}

// Copies the bytes the client library delivered into byteBuffer to the start of the array,
// never more than were asked for, whatever its answer says. False: the VM refused, its
// exception held.
inline bool deliverBytes(jbyteArray array, int32_t delivered, jint asked) {
    const jsize count = std::clamp<int32_t>(delivered, 0, asked);
    if (count <= 0) return true;
    env()->SetByteArrayRegion(array, 0, count, reinterpret_cast<const jbyte*>(bridgeState.byteBuffer));
    return !holdPendingException();
}

#endif  // TOVIZAF_BYTE_ELEMENTS_H
