// A JNI environment of the test's own, over plain records: classes by name with their fields,
// objects, Java strings, arrays of bytes, longs and references, one pending-exception slot and
// local references that die when the native returns. It stands in for the VM only so that the
// bridge's natives can run where no VM is to be had (32-bit Windows under wine); it is no model
// of Java. A JNI function the library calls that is not implemented here, or a call a real VM's
// -Xcheck:jni would flag (a field of the wrong type or class, a dead reference, a call with an
// exception pending), prints what happened and aborts the program.
#ifndef TOVIZAF_FAKE_JNI_H
#define TOVIZAF_FAKE_JNI_H

#include <jni.h>

#include <string>

// A field of a class as Java declares it.
struct FakeFieldDecl {
    const char* name;
    const char* signature;
};

// The environment, built on first use; the natives receive it as their JNIEnv.
JNIEnv* fakeEnv();

// Declares a class with its fields (declaration order is the order fakeDescribe prints them).
// The arrays must outlive the program. java/lang/Object, java/lang/String and the array
// classes the natives use exist without being declared.
void fakeDeclareClass(const char* name, const FakeFieldDecl* fields, int count);

// Objects made by the test (the Java side's own): they live as long as the program.
jobject fakeNewObject(const char* className);
jstring fakeNewString(const char* utf8);
jlongArray fakeNewLongArray(jsize length);
jbyteArray fakeNewByteArray(const void* bytes, jsize length);
jobjectArray fakeNewObjectArray(const char* elementClass, jsize length);
void fakeSetElement(jobjectArray array, jsize index, jobject element);

// The native call's frame: begin before the call, end after it. The end frees the call's local
// references, checks that every pinned string was released, and answers the class name of the
// exception the call left pending ("" when none), clearing it.
void fakeBeginNative();
// A native's argument: a local reference of the call's own to what javaRef names, which dies
// when the call returns (the Java side's reference lives on). Inside the frame only.
jobject fakeArgument(jobject javaRef);
std::string fakeEndNative();

// A whole value as one line: an object's fields in declaration order as name=value, a string
// quoted with \uXXXX for everything outside printable ASCII, arrays as [a b c], null as null.
std::string fakeDescribe(jobject object);
// Fields of an object, for the test's own setting up and reading back.
void fakeSetLong(jobject object, const char* field, jlong value);
void fakeSetInt(jobject object, const char* field, jint value);
void fakeSetByte(jobject object, const char* field, jbyte value);
void fakeSetDouble(jobject object, const char* field, jdouble value);
void fakeSetObject(jobject object, const char* field, jobject value);
jlong fakeGetLong(jobject object, const char* field);
void fakeSetLongElement(jlongArray array, jsize index, jlong value);
jobject fakeElement(jobjectArray array, jsize index);

#endif  // TOVIZAF_FAKE_JNI_H
