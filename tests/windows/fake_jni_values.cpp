// The JNI functions of the test's environment on strings and arrays.
#include <cstdlib>
#include <cstring>

#include "fake_jni_internal.h"

namespace fakejni {

namespace {

// Strings

jstring JNICALL NewStringUTF(JNIEnv*, const char* text) {
    enter("NewStringUTF");
    if (!text) fatal("NewStringUTF of null");
    Object* string = newObject(classNamed("java/lang/String"));
    if (!decodeUtf8(text, &string->chars, true)) fatal("NewStringUTF: input is not modified UTF-8");
    return static_cast<jstring>(newRef(string));
}

jsize JNICALL GetStringLength(JNIEnv*, jstring string) {
    enter("GetStringLength");
    return static_cast<jsize>(ofKind(string, Kind::String, "GetStringLength")->chars.size());
}

jsize JNICALL GetStringUTFLength(JNIEnv*, jstring string) {
    enter("GetStringUTFLength");
    // Measured by encoding the whole string: 𝄞 adds 6 bytes and ü 2. The zero that
    // GetStringUTFChars appends is not counted.
    return static_cast<jsize>(encodeModifiedUtf8(ofKind(string, Kind::String, "GetStringUTFLength")->chars).size());
}

const jchar* JNICALL GetStringChars(JNIEnv*, jstring string, jboolean* isCopy) {
    enter("GetStringChars");
    const std::u16string& chars = ofKind(string, Kind::String, "GetStringChars")->chars;
    // The caller gets a heap copy, one unit longer for the zero, and must hand it back through
    // ReleaseStringChars, whose free matches this malloc.
    auto* copy = static_cast<jchar*>(std::malloc((chars.size() + 1) * sizeof(jchar)));
    std::memcpy(copy, chars.data(), chars.size() * sizeof(jchar));
    copy[chars.size()] = 0;
    if (isCopy) *isCopy = JNI_TRUE;
    // One count serves both kinds of string copy: a Get adds one, a Release takes one off, so
    // balanced calls leave it unchanged.
    ++S.pins;
    return copy;
}

void JNICALL ReleaseStringChars(JNIEnv*, jstring string, const jchar* chars) {
    // Called only for its check of the reference; the result is not needed. The two Release
    // functions skip enter(): JNI allows them while an exception is pending.
    ofKind(string, Kind::String, "ReleaseStringChars");
    std::free(const_cast<jchar*>(chars));
    --S.pins;
}

const char* JNICALL GetStringUTFChars(JNIEnv*, jstring string, jboolean* isCopy) {
    enter("GetStringUTFChars");
    const std::string text = encodeModifiedUtf8(ofKind(string, Kind::String, "GetStringUTFChars")->chars);
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    // Modified UTF-8 writes U+0000 as two bytes, so the only zero in the copy is the terminator,
    // and strlen agrees with GetStringUTFLength.
    std::memcpy(copy, text.c_str(), text.size() + 1);
    if (isCopy) *isCopy = JNI_TRUE;
    ++S.pins;
    return copy;
}

void JNICALL ReleaseStringUTFChars(JNIEnv*, jstring string, const char* chars) {
    ofKind(string, Kind::String, "ReleaseStringUTFChars");
    std::free(const_cast<char*>(chars));
    --S.pins;
}

// Arrays. A range outside the array raises ArrayIndexOutOfBoundsException, as in Java.

size_t lengthOf(const Object* array) {
    switch (array->cls->kind) {
        case Kind::ByteArray:
            return array->bytes.size();
        case Kind::LongArray:
            return array->longs.size();
        case Kind::ObjectArray:
            return array->refs.size();
        default:
            // fatal must not return, since nothing after the switch gives a value.
            fatal("an array function on an object of class %s", array->cls->name.c_str());
    }
}

jsize JNICALL GetArrayLength(JNIEnv*, jarray array) {
    enter("GetArrayLength");
    return static_cast<jsize>(lengthOf(nonNull(array, "GetArrayLength")));
}

bool inRange(const Object* array, jsize start, jsize count) {
    // The signs are tested before the casts, which would turn -1 into a huge number. Two jsize
    // values add up to at most 4294967294, so the sum fits even a 32-bit size_t. With length 16,
    // start 16 and count 0 pass; start 15 and count 2 do not.
    if (start >= 0 && count >= 0 && static_cast<size_t>(start) + static_cast<size_t>(count) <= lengthOf(array))
        return true;
    raise("java/lang/ArrayIndexOutOfBoundsException");
    return false;
}

jobject JNICALL GetObjectArrayElement(JNIEnv*, jobjectArray array, jsize index) {
    enter("GetObjectArrayElement");
    Object* self = ofKind(array, Kind::ObjectArray, "GetObjectArrayElement");
    return inRange(self, index, 1) ? newRef(self->refs[static_cast<size_t>(index)]) : nullptr;
}

void JNICALL SetObjectArrayElement(JNIEnv*, jobjectArray array, jsize index, jobject value) {
    enter("SetObjectArrayElement");
    Object* self = ofKind(array, Kind::ObjectArray, "SetObjectArrayElement");
    if (!inRange(self, index, 1)) return;
    Object* stored = target(value, "SetObjectArrayElement");
    const std::string& name = self->cls->name;
    // Cuts the element class out of the array class's name: "[Ljava/lang/String;" has 19
    // characters, and the 16 from position 2 on are "java/lang/String". Null is stored without a
    // type check.
    if (!stored || isInstance(stored, classNamed(name.substr(2, name.size() - 3))))
        self->refs[static_cast<size_t>(index)] = stored;
    else
        raise("java/lang/ArrayStoreException");
}

template <typename A, Kind K>
A JNICALL newArray(JNIEnv*, jsize length) {
    enter("New<Type>Array");
    if (length < 0) fatal("New<Type>Array of length %d", static_cast<int>(length));
    Object* array = newObject(classNamed(K == Kind::ByteArray ? "[B" : "[J"));
    if (K == Kind::ByteArray)
        array->bytes.assign(static_cast<size_t>(length), 0);
    else
        array->longs.assign(static_cast<size_t>(length), 0);
    return static_cast<A>(newRef(array));
}

template <typename T, Kind K>
T* elementsOf(Object* array) {
    // The branch has to be chosen at compile time: the other one would return the wrong pointer
    // type for T.
    if constexpr (K == Kind::ByteArray)
        return array->bytes.data();
    else
        return array->longs.data();
}

template <typename A, typename T, Kind K>
void JNICALL getRegion(JNIEnv*, A array, jsize start, jsize count, T* out) {
    enter("Get<Type>ArrayRegion");
    Object* self = ofKind(array, K, "Get<Type>ArrayRegion");
    // A bad range has raised by now and leaves out untouched. The offset counts elements, the size
    // bytes: start 2 and count 3 of jlong copy 24 bytes from byte 16. Count 0 skips memcpy, as an
    // empty vector's data() may be null.
    if (inRange(self, start, count) && count > 0) std::memcpy(out, elementsOf<T, K>(self) + start, sizeof(T) * count);
}

template <typename A, typename T, Kind K>
void JNICALL setRegion(JNIEnv*, A array, jsize start, jsize count, const T* in) {
    enter("Set<Type>ArrayRegion");
    Object* self = ofKind(array, K, "Set<Type>ArrayRegion");
    // The whole range is checked before the copy, so a bad one changes no element.
    if (inRange(self, start, count) && count > 0) std::memcpy(elementsOf<T, K>(self) + start, in, sizeof(T) * count);
}

}  // namespace

void fillValueFunctions(JNINativeInterface_& t) {
    t.NewStringUTF = NewStringUTF;
    t.GetStringLength = GetStringLength;
    t.GetStringUTFLength = GetStringUTFLength;
    t.GetStringChars = GetStringChars;
    t.ReleaseStringChars = ReleaseStringChars;
    t.GetStringUTFChars = GetStringUTFChars;
    t.ReleaseStringUTFChars = ReleaseStringUTFChars;
    t.GetArrayLength = GetArrayLength;
    t.GetObjectArrayElement = GetObjectArrayElement;
    t.SetObjectArrayElement = SetObjectArrayElement;
    // The template arguments of one instance must name the same array type; K alone picks the
    // vector, and anything but ByteArray means longs.
    t.NewByteArray = newArray<jbyteArray, Kind::ByteArray>;
    t.NewLongArray = newArray<jlongArray, Kind::LongArray>;
    t.GetByteArrayRegion = getRegion<jbyteArray, jbyte, Kind::ByteArray>;
    t.GetLongArrayRegion = getRegion<jlongArray, jlong, Kind::LongArray>;
    t.SetByteArrayRegion = setRegion<jbyteArray, jbyte, Kind::ByteArray>;
    t.SetLongArrayRegion = setRegion<jlongArray, jlong, Kind::LongArray>;
}

}  // namespace fakejni
