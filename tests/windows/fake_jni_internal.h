// The records behind the test's JNI environment, shared by its two halves: fake_jni.cpp (the
// records and the test's side) and fake_jni_table.cpp (the JNI functions).
#ifndef TOVIZAF_FAKE_JNI_INTERNAL_H
#define TOVIZAF_FAKE_JNI_INTERNAL_H

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fake_jni.h"

namespace fakejni {

enum class Kind { Instance, String, ByteArray, LongArray, ObjectArray, Class };
// Java: the test's own. Argument: a native's argument, local but not among the references the
// native made itself, which the capacity bounds.
enum class RefKind { Dead, Java, Argument, Local, Global };

struct FakeClass;

struct FieldId {
    FakeClass* owner;
    int index;
};

struct Object;

struct FakeClass {
    std::string name;
    Kind kind;
    const FakeFieldDecl* fields;
    int fieldCount;
    std::vector<FieldId> ids;
    Object* mirror;
};

struct FieldValue {
    jlong integral;
    jdouble floating;
    Object* ref;
};

struct Object {
    FakeClass* cls;
    FakeClass* classValue;  // the class a java/lang/Class object stands for
    std::vector<FieldValue> fields;
    std::u16string chars;
    std::vector<jbyte> bytes;
    std::vector<jlong> longs;
    std::vector<Object*> refs;
};

struct Ref {
    Object* target;
    RefKind kind;
};

constexpr int kRefRoom = 1 << 16;
constexpr int kDefaultCapacity = 16;  // local references every native may make unasked

struct FakeState {
    JNINativeInterface_ table;
    JNIEnv env;
    bool built;
    std::deque<FakeClass> classes;
    std::deque<Object> objects;
    Ref refs[kRefRoom];
    int refCount;
    bool inNative;
    int nativeFirstRef;
    int localsLive;
    int capacity;
    int pins;
    Object* pending;
};

extern FakeState S;

#if defined(__MINGW32__)
#define FAKE_JNI_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define FAKE_JNI_PRINTF(f, a) __attribute__((format(printf, f, a)))
#endif
[[noreturn]] void fatal(const char* format, ...) FAKE_JNI_PRINTF(1, 2);
bool decodeUtf8(const char* text, std::u16string* chars, bool modified);
std::string encodeModifiedUtf8(const std::u16string& chars);
FakeClass* findClassNamed(const std::string& name);
FakeClass* classNamed(const std::string& name);
FakeClass* addClass(const std::string& name, Kind kind, const FakeFieldDecl* fields, int count);
Object* newObject(FakeClass* cls);
jobject newRef(Object* target);
jobject refTo(Object* target, RefKind kind);
Ref* refOf(jobject handle, const char* function);
Object* target(jobject handle, const char* function);
Object* nonNull(jobject handle, const char* function);
Object* ofKind(jobject handle, Kind kind, const char* function);
FakeClass* classOf(jclass handle, const char* function);
void raise(const char* className);
void enter(const char* function);
bool isInstance(const Object* object, const FakeClass* cls);
void buildClasses();
void fillObjectFunctions(JNINativeInterface_& table);
void fillValueFunctions(JNINativeInterface_& table);
void buildTable();

}  // namespace fakejni

#endif  // TOVIZAF_FAKE_JNI_INTERNAL_H
