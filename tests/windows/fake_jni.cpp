// The test's JNI environment: its records, and the side the test itself uses. See fake_jni.h.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fake_jni_internal.h"

namespace fakejni {

// Keeps classes, objects and references as records in one global, S, and gives the test a Java
// side to make, fill and print them. A handle is the address of a slot in S.refs that points to an
// object, while objects point to each other directly, so the end of a native call kills handles
// but no objects. build sets everything up on first use, and fakeBeginNative and fakeEndNative
// bracket a native call. Whether a call is open decides the kind of reference newRef makes. A
// broken rule ends in fatal, which aborts the program.
FakeState S;

[[noreturn]] void fatal(const char* format, ...) {
    char text[400];
    va_list values;
    va_start(values, format);
    // Cuts a message longer than 399 characters instead of overrunning the buffer.
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    std::printf("FAIL fake JNI: %s\n", text);
    // abort need not flush stdio buffers, so the message could be lost when stdout is a file or a
    // pipe.
    std::fflush(stdout);
    std::fprintf(stderr, "FAIL fake JNI: %s\n", text);
    std::abort();
}

// Texts

// Java's characters from UTF-8: modified (NewStringUTF's input: no 4-byte sequences) or
// standard (the test's own texts, whose 4-byte characters become surrogate pairs). Both take
// C0 80 for U+0000. False for anything else.
bool decodeUtf8(const char* text, std::u16string* chars, bool modified) {
    // Unsigned, because with a signed char every byte from 0x80 up would be negative and pass the
    // < 0x80 test as ASCII.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    chars->clear();
    while (*p) {
        // The number of continuation bytes, taken from the lead byte. A stray continuation byte
        // (0x80 to 0xBF) matches no pattern and gives -1.
        const int extra = *p < 0x80             ? 0
                          : (*p & 0xE0) == 0xC0 ? 1
                          : (*p & 0xF0) == 0xE0 ? 2
                          : (*p & 0xF8) == 0xF0 ? 3
                                                : -1;
        if (extra < 0 || (extra == 3 && modified)) return false;
        // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
        // further bytes. E6 9D B1 goes 0x6, 0x19D, 0x6771.
        uint32_t code = extra == 0 ? *p : *p & (0x3Fu >> extra);
        for (int i = 1; i <= extra; ++i) {
            // Also stops at the end of a truncated text: the terminating zero is no continuation
            // byte, so nothing after it is read.
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3Fu);
        }
        p += extra + 1;
        if (code >= 0x10000) {
            // U+1D11E less 0x10000 is 0xD11E. Its upper ten bits, 0x34, give D834 and its lower
            // ten, 0x11E, give DD1E.
            chars->push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            chars->push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            chars->push_back(static_cast<char16_t>(code));
        }
    }
    return true;
}

// Java's characters as modified UTF-8, as GetStringUTFChars answers them.
std::string encodeModifiedUtf8(const std::u16string& chars) {
    std::string out;
    for (char16_t c : chars) {
        // Zero is kept out of this branch and becomes C0 80 in the next one, so the result holds
        // no zero byte that would end it early as a C string.
        if (c >= 0x01 && c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Surrogates are encoded one by one, as modified UTF-8 requires: D834 becomes ED A0
            // B4, and a pair takes six bytes.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Classes

FakeClass* classNamed(const std::string& name);

// Adds the class together with its mirror, the java/lang/Class object that jclass handles refer
// to. Pointers to both are kept everywhere, which works because push_back on a deque does not move
// existing elements. The fields array is kept by pointer, not copied.
FakeClass* addClass(const std::string& name, Kind kind, const FakeFieldDecl* fields, int count) {
    S.classes.push_back(FakeClass{name, kind, fields, count, {}, nullptr});
    FakeClass* cls = &S.classes.back();
    // The IDs are completed here and must not grow later: GetFieldID hands out addresses of these
    // vector elements.
    for (int i = 0; i < count; ++i) cls->ids.push_back(FieldId{cls, i});
    S.objects.push_back(Object{});
    cls->mirror = &S.objects.back();
    cls->mirror->classValue = cls;
    // java/lang/Class is its own class. For any other name it must exist already, or classNamed
    // aborts.
    cls->mirror->cls = name == "java/lang/Class" ? cls : classNamed("java/lang/Class");
    return cls;
}

// A lookup that may add a class: "[LFoo;" is cut to "Foo", and if that is known the array class is
// created, so the next lookup finds it in the loop.
FakeClass* findClassNamed(const std::string& name) {
    for (FakeClass& cls : S.classes)
        if (cls.name == name) return &cls;
    // An array of a known class exists as soon as its element class does.
    if (name.size() > 3 && name.compare(0, 2, "[L") == 0 && name.back() == ';' &&
        findClassNamed(name.substr(2, name.size() - 3)))
        return addClass(name, Kind::ObjectArray, nullptr, 0);
    return nullptr;
}

// For names that must exist. fatal does not return, so no value is needed after it.
FakeClass* classNamed(const std::string& name) {
    if (FakeClass* cls = findClassNamed(name)) return cls;
    fatal("no class %s", name.c_str());
}

void buildClasses() {
    // Has to come first, since the mirror of each later class is an instance of this one.
    addClass("java/lang/Class", Kind::Class, nullptr, 0);
    addClass("java/lang/Object", Kind::Instance, nullptr, 0);
    addClass("java/lang/String", Kind::String, nullptr, 0);
    addClass("[B", Kind::ByteArray, nullptr, 0);
    addClass("[J", Kind::LongArray, nullptr, 0);
    addClass("[Ljava/lang/Object;", Kind::ObjectArray, nullptr, 0);
}

// References

Object* newObject(FakeClass* cls) {
    // Objects are never removed from the deque, so the plain pointers in fields, arrays and
    // references stay valid until the program ends.
    S.objects.push_back(Object{});
    Object* object = &S.objects.back();
    object->cls = cls;
    object->fields.assign(static_cast<size_t>(cls->fieldCount), FieldValue{0, 0.0, nullptr});
    return object;
}

// Slots are handed out in order and never reused, so a dead handle stays recognisable instead of
// naming a newer object. The price is that kRefRoom bounds the references of the whole run, not of
// one call.
jobject refTo(Object* target, RefKind kind) {
    if (!target) return nullptr;
    if (S.refCount == kRefRoom) fatal("more than %d references made", kRefRoom);
    // Counts before comparing: with the default capacity of 16, the 17th live local aborts.
    // Arguments and global references are not counted.
    if (kind == RefKind::Local && ++S.localsLive > S.capacity)
        fatal("%d local references live in one native, %d ensured", S.localsLive, S.capacity);
    S.refs[S.refCount] = Ref{target, kind};
    return reinterpret_cast<jobject>(&S.refs[S.refCount++]);
}

// A new reference as the caller's side makes it: local inside a native, the Java side's own
// outside.
jobject newRef(Object* target) {
    return refTo(target, S.inNative ? RefKind::Local : RefKind::Java);
}

// Checks the address against the used part of S.refs before reading through it, so a handle from
// elsewhere is reported rather than followed.
Ref* refOf(jobject handle, const char* function) {
    Ref* ref = reinterpret_cast<Ref*>(handle);
    if (ref < S.refs || ref >= S.refs + S.refCount) fatal("%s: %p is no reference", function, static_cast<void*>(ref));
    if (ref->kind == RefKind::Dead) fatal("%s: a deleted local reference is used", function);
    return ref;
}

// Lets null through as a null object; callers that cannot take null use nonNull.
Object* target(jobject handle, const char* function) {
    return handle ? refOf(handle, function)->target : nullptr;
}

Object* nonNull(jobject handle, const char* function) {
    if (!handle) fatal("%s: null reference", function);
    return target(handle, function);
}

Object* ofKind(jobject handle, Kind kind, const char* function) {
    Object* object = nonNull(handle, function);
    if (object->cls->kind != kind) fatal("%s: an object of class %s", function, object->cls->name.c_str());
    return object;
}

// Goes from the handle to the mirror and from there to the class it stands for.
FakeClass* classOf(jclass handle, const char* function) {
    return ofKind(handle, Kind::Class, function)->classValue;
}

// Null is an instance of every class; every object of java/lang/Object; every array of
// references of Object[].
bool isInstance(const Object* object, const FakeClass* cls) {
    // Comparing pointers is enough because each class name has one record. Declared classes have
    // no superclass but java/lang/Object.
    if (!object || object->cls == cls || cls->name == "java/lang/Object") return true;
    return cls->name == "[Ljava/lang/Object;" && object->cls->kind == Kind::ObjectArray;
}

// Exceptions

void raise(const char* className) {
    // Exception classes need no declaration: an unknown one is added without fields. The pending
    // object is held directly, so no reference is used up until ExceptionOccurred asks for one.
    FakeClass* cls = findClassNamed(className);
    if (!cls) cls = addClass(className, Kind::Instance, nullptr, 0);
    S.pending = newObject(cls);
}

// Every function but the few JNI allows with an exception pending.
void enter(const char* function) {
    if (!S.inNative) fatal("%s called outside a native", function);
    if (S.pending) fatal("%s called with %s pending", function, S.pending->cls->name.c_str());
}

}  // namespace fakejni

using namespace fakejni;

namespace {

void build() {
    // Called from the test's entry points, so the test need not begin with a particular one. Later
    // calls return here and leave the state alone.
    if (S.built) return;
    S.built = true;
    buildClasses();
    buildTable();
    S.env.functions = &S.table;
    S.capacity = kDefaultCapacity;
}

Object* javaSide(jobject handle) {
    build();
    return nonNull(handle, "test");
}

// Answers the slot itself, so setters and getters share the search. The caller picks the member
// that suits the declared type: integral, floating or ref.
FieldValue& fieldNamed(jobject handle, const char* field) {
    Object* object = javaSide(handle);
    for (int i = 0; i < object->cls->fieldCount; ++i)
        if (std::strcmp(object->cls->fields[i].name, field) == 0) return object->fields[static_cast<size_t>(i)];
    fatal("class %s has no field %s", object->cls->name.c_str(), field);
}

void appendf(std::string& out, const char* format, ...) FAKE_JNI_PRINTF(2, 3);
void appendf(std::string& out, const char* format, ...) {
    // Each call formats one number or one escape; the longest, a double such as
    // -2.2250738585072014e-308, takes 24 characters.
    char text[64];
    va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    out += text;
}

void describeString(std::string& out, const std::u16string& chars) {
    out += '\'';
    for (char16_t c : chars) {
        if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\')
            out += static_cast<char>(c);
        else
            appendf(out, "\\u%04x", static_cast<unsigned>(c));
    }
    out += '\'';
}

// Declared ahead because objects, fields and arrays describe each other recursively.
void describeObject(std::string& out, const Object* object);

void describeField(std::string& out, const Object* object, int index) {
    const char* signature = object->cls->fields[index].signature;
    const FieldValue& value = object->fields[static_cast<size_t>(index)];
    // The first letter of the signature tells which member holds the value; types not named here
    // are printed from integral.
    if (signature[0] == 'L' || signature[0] == '[')
        describeObject(out, value.ref);
    else if (signature[0] == 'D')
        appendf(out, "%.17g", value.floating);
    else if (signature[0] == 'Z')
        out += value.integral ? "true" : "false";
    else
        appendf(out, "%lld", static_cast<long long>(value.integral));
}

void describeArray(std::string& out, const Object* object) {
    out += '[';
    // An array uses only the vector that matches its kind, and the other two stay empty.
    const size_t length = object->cls->kind == Kind::ByteArray   ? object->bytes.size()
                          : object->cls->kind == Kind::LongArray ? object->longs.size()
                                                                 : object->refs.size();
    for (size_t i = 0; i < length; ++i) {
        if (i) out += ' ';
        if (object->cls->kind == Kind::ByteArray)
            appendf(out, "%d", static_cast<int>(object->bytes[i]));
        else if (object->cls->kind == Kind::LongArray)
            appendf(out, "%lld", static_cast<long long>(object->longs[i]));
        else
            describeObject(out, object->refs[i]);
    }
    out += ']';
}

void describeObject(std::string& out, const Object* object) {
    if (!object) {
        out += "null";
        return;
    }
    switch (object->cls->kind) {
        case Kind::String:
            return describeString(out, object->chars);
        case Kind::Class:
            out += "class " + object->classValue->name;
            return;
        case Kind::Instance:
            out += '{';
            for (int i = 0; i < object->cls->fieldCount; ++i) {
                out += std::string(i ? " " : "") + object->cls->fields[i].name + "=";
                describeField(out, object, i);
            }
            out += '}';
            return;
        default:
            return describeArray(out, object);
    }
}

}  // namespace

JNIEnv* fakeEnv() {
    build();
    return &S.env;
}

void fakeDeclareClass(const char* name, const FakeFieldDecl* fields, int count) {
    build();
    // A second record under one name would break the pointer comparison in isInstance and the
    // owner check on field IDs.
    if (findClassNamed(name)) fatal("class %s declared twice", name);
    addClass(name, Kind::Instance, fields, count);
}

jobject fakeNewObject(const char* className) {
    build();
    return newRef(newObject(classNamed(className)));
}

jstring fakeNewString(const char* utf8) {
    build();
    Object* string = newObject(classNamed("java/lang/String"));
    if (!decodeUtf8(utf8, &string->chars, false)) fatal("the test's text is not modified UTF-8");
    return static_cast<jstring>(newRef(string));
}

jlongArray fakeNewLongArray(jsize length) {
    build();
    Object* array = newObject(classNamed("[J"));
    array->longs.assign(static_cast<size_t>(length), 0);
    return static_cast<jlongArray>(newRef(array));
}

jbyteArray fakeNewByteArray(const void* bytes, jsize length) {
    build();
    Object* array = newObject(classNamed("[B"));
    const jbyte* first = static_cast<const jbyte*>(bytes);
    array->bytes.assign(first, first + length);
    return static_cast<jbyteArray>(newRef(array));
}

jobjectArray fakeNewObjectArray(const char* elementClass, jsize length) {
    build();
    // "Foo" becomes "[LFoo;", which the lookup creates on demand when Foo is known; otherwise it
    // aborts.
    Object* array = newObject(classNamed(std::string("[L") + elementClass + ";"));
    array->refs.assign(static_cast<size_t>(length), nullptr);
    return static_cast<jobjectArray>(newRef(array));
}

void fakeSetElement(jobjectArray array, jsize index, jobject element) {
    // Stores the object and not the handle, so the element outlives the reference it came from. at
    // throws for an index out of range, and a negative one turns into a huge size_t.
    javaSide(array)->refs.at(static_cast<size_t>(index)) = element ? javaSide(element) : nullptr;
}

jobject fakeArgument(jobject javaRef) {
    if (!S.inNative) fatal("an argument made outside a native call");
    // Its own kind, so that arguments die with the call without using up the native's local
    // capacity. A null argument stays null.
    return javaRef ? refTo(javaSide(javaRef), RefKind::Argument) : nullptr;
}

void fakeBeginNative() {
    build();
    if (S.inNative) fatal("a native called inside a native");
    S.inNative = true;
    // Marks where this call's references begin, for fakeEndNative to walk from.
    S.nativeFirstRef = S.refCount;
    S.localsLive = 0;
    // Reset for each call, so a capacity ensured by one native does not carry over to the next.
    S.capacity = kDefaultCapacity;
}

std::string fakeEndNative() {
    if (S.pins) fatal("%d pinned strings not released when the native returned", S.pins);
    // The VM frees the call's local references; a later use of one is a fault.
    for (int i = S.nativeFirstRef; i < S.refCount; ++i)
        if (S.refs[i].kind == RefKind::Local || S.refs[i].kind == RefKind::Argument) S.refs[i].kind = RefKind::Dead;
    S.inNative = false;
    // The name is copied out before the slot is cleared. Clearing it lets the next native start
    // with nothing pending.
    std::string thrown = S.pending ? S.pending->cls->name : "";
    S.pending = nullptr;
    return thrown;
}

std::string fakeDescribe(jobject object) {
    std::string out;
    describeObject(out, object ? javaSide(object) : nullptr);
    return out;
}

// The integer setters all widen into the one jlong member, and the field's signature decides later
// how it is printed.
void fakeSetLong(jobject object, const char* field, jlong value) {
    fieldNamed(object, field).integral = value;
}
void fakeSetInt(jobject object, const char* field, jint value) {
    fieldNamed(object, field).integral = value;
}
void fakeSetByte(jobject object, const char* field, jbyte value) {
    fieldNamed(object, field).integral = value;
}
void fakeSetDouble(jobject object, const char* field, jdouble value) {
    fieldNamed(object, field).floating = value;
}
void fakeSetObject(jobject object, const char* field, jobject value) {
    // As with array elements, the field holds the object itself, so it does not depend on the life
    // of the handle passed in.
    fieldNamed(object, field).ref = value ? javaSide(value) : nullptr;
}
jlong fakeGetLong(jobject object, const char* field) {
    return fieldNamed(object, field).integral;
}
void fakeSetLongElement(jlongArray array, jsize index, jlong value) {
    javaSide(array)->longs.at(static_cast<size_t>(index)) = value;
}
jobject fakeElement(jobjectArray array, jsize index) {
    // Makes a new reference on each call, even for the same element; a null element gives null.
    return newRef(javaSide(array)->refs.at(static_cast<size_t>(index)));
}
