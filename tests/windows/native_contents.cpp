// native_steps: byte ranges, values written into an array and read back, released references
// and changed objects.
#include "native_steps.h"

namespace {

jint getBytes(jlong oop, jlong start, jint count) {
    // Zero-filled, so any other byte shown afterwards came from the native.
    jbyteArray bytes = fakeNewByteArray(std::string(static_cast<size_t>(count), '\0').data(), count);
    jobject exc = newException();
    // The casts fit %lld and %d, since jlong is a plain long on some platforms. exc goes in twice:
    // for call() to print, and as the native's last argument.
    const jint answer = call(label("_getBytes(%lld, %d)", static_cast<long long>(start), static_cast<int>(count)),
                             "_getBytes", exc, run.session, reportOf(oop), start, count, bytes, exc);
    show("bytes", bytes);
    return answer;
}

void putBytes(jlong oop, jlong start, const char* text) {
    // Counts bytes of the encoded text, not characters; "XYZ" gives 3.
    const jint count = static_cast<jint>(std::string(text).size());
    jobject exc = newException();
    call(label("_putBytes(%lld, '%s')", static_cast<long long>(start), text), "_putBytes", exc, run.session,
         reportOf(oop), start, count, fakeNewByteArray(text, count), exc);
}

// Values of every kind written into an array as the Java side describes them, read back as
// reports.
void putAndGetObjects() {
    // The type 3 rows step over limits: 536870911 and -536870912 are 2^29 - 1 and -2^29, 536870912
    // is one beyond, then come both ends of the 32-bit range and 0x100000005, which would read
    // back as 5 if cut to 32 bits.
    static const Value kValues[] = {{3, 536870911, 0, 0, 0, nullptr},
                                    {3, -536870912, 0, 0, 0, nullptr},
                                    {3, 536870912, 0, 0, 0, nullptr},
                                    {3, 2147483647, 0, 0, 0, nullptr},
                                    {3, -2147483647 - 1, 0, 0, 0, nullptr},
                                    {3, 0x100000005LL, 0, 0, 0, nullptr},
                                    {4, 0, 0, 0, 1.0e300, nullptr},
                                    {4, 0, 0, 0, -0.1, nullptr},
                                    {7, 0, 0, 0, 0, "Grüße 東京 𝄞"},
                                    {8, 0, 0, 0, 0, "Grüße 東京 𝄞"},
                                    {9, 86399999, 2024, 366, 0, nullptr},
                                    {2, 0x20AC, 0, 0, 0, nullptr},
                                    {1, 1, 0, 0, 0, nullptr},
                                    {0, 0, 0, 0, 0, nullptr}};
    // This comes to 14, a number the executed text and both labels spell out, so a new row must
    // change them too.
    constexpr jint kCount = sizeof kValues / sizeof kValues[0];
    const jlong array = executeAndPoll("Array new: 14");
    jobjectArray written = fakeNewObjectArray(kReport, kCount);
    for (jint i = 0; i < kCount; ++i) fakeSetElement(written, i, valueReport(kValues[i]));
    jobject exc = newException();
    call("_putObjs(1, 14)", "_putObjs", exc, run.session, reportOf(array), jlong{1}, kCount, written, exc);
    jobjectArray read = fakeNewObjectArray(kReport, kCount);
    // Fresh reports, separate from the written ones, so the values shown are those _getObjs filled
    // in.
    for (jint i = 0; i < kCount; ++i) fakeSetElement(read, i, newReport());
    exc = newException();
    call("_getObjs(1, 14)", "_getObjs", exc, run.session, reportOf(array), jlong{1}, kCount, read, exc);
    for (jint i = 0; i < kCount; ++i) show("element", fakeElement(read, i));
}

// Released references and the changed objects since login.
void releaseAndChanges(jlong stringOop) {
    jlongArray released = fakeNewLongArray(1);
    fakeSetLongElement(released, 0, stringOop);
    jobject exc = newException();
    call("_releaseOops(1)", "_releaseOops", exc, run.session, released, jint{1}, exc);
    jlongArray changed = fakeNewLongArray(16);
    exc = newException();
    call("_changedOops(16)", "_changedOops", exc, run.session, changed, jint{16}, exc);
    show("changed", changed);
}

}  // namespace

// Byte ranges of a text longer than the transfer buffer, with the 64-bit start indexes the
// natives must refuse rather than cut to 32 bits.
void runContents(jlong stringOop) {
    getBytes(stringOop, 1, 40);
    getBytes(stringOop, 41, 40);
    // One byte more than the 64 passed to _initialize in runStartUp.
    getBytes(stringOop, 1, 65);
    getBytes(stringOop, 2147483648LL, 4);
    // Cut to 32 bits, this start would become 1, a valid index, and the first four bytes would
    // come back; 2147483648 would become -2147483648.
    getBytes(stringOop, 4294967297LL, 4);
    putBytes(stringOop, 3, "XYZ");
    putBytes(stringOop, 0, "XYZ");
    // Indexes start at 1, so the XYZ put at 3 belongs in bytes 3 to 5 of these eight, while 0 lies
    // before the first byte.
    getBytes(stringOop, 1, 8);
    putAndGetObjects();
    // Runs last because it releases stringOop, which the steps above still need.
    releaseAndChanges(stringOop);
}
