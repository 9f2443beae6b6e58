// The JNI functions of the test's environment, and the table that holds them. A slot this file
// fills with no function of its own aborts when called.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fake_jni_internal.h"

namespace fakejni {

namespace {

// Classes and objects

jclass JNICALL FindClass(JNIEnv*, const char* name) {
    // Array classes of known elements may be created by this lookup. For an unknown name the
    // exception stays pending, and the next function that calls enter aborts unless the native
    // clears it first.
    enter("FindClass");
    FakeClass* cls = findClassNamed(name);
    if (!cls) {
        raise("java/lang/NoClassDefFoundError");
        return nullptr;
    }
    return static_cast<jclass>(newRef(cls->mirror));
}

jclass JNICALL GetObjectClass(JNIEnv*, jobject object) {
    enter("GetObjectClass");
    // Answers a new reference each time, which counts against the native's local capacity like any
    // other.
    return static_cast<jclass>(newRef(nonNull(object, "GetObjectClass")->cls->mirror));
}

jboolean JNICALL IsInstanceOf(JNIEnv*, jobject object, jclass cls) {
    enter("IsInstanceOf");
    return isInstance(target(object, "IsInstanceOf"), classOf(cls, "IsInstanceOf")) ? JNI_TRUE : JNI_FALSE;
}

// Exceptions

jint JNICALL Throw(JNIEnv*, jthrowable thrown) {
    enter("Throw");
    // Keeps the object, so the native may delete its reference to the exception afterwards.
    S.pending = nonNull(thrown, "Throw");
    return JNI_OK;
}

jthrowable JNICALL ExceptionOccurred(JNIEnv*) {
    // Does not call enter, since it has to work while an exception is pending. With none pending
    // newRef answers null; otherwise the result is one more live local reference.
    return static_cast<jthrowable>(newRef(S.pending));
}

void JNICALL ExceptionClear(JNIEnv*) {
    S.pending = nullptr;
}

jboolean JNICALL ExceptionCheck(JNIEnv*) {
    return S.pending ? JNI_TRUE : JNI_FALSE;
}

// References

jobject JNICALL NewGlobalRef(JNIEnv*, jobject object) {
    enter("NewGlobalRef");
    // fakeEndNative leaves this kind alive, so the handle can be used in later calls. Null gives
    // null.
    return refTo(target(object, "NewGlobalRef"), RefKind::Global);
}

void JNICALL DeleteLocalRef(JNIEnv*, jobject object) {
    // Allowed with an exception pending, so enter is not called. Null is ignored, while deleting
    // the same reference twice aborts in refOf.
    if (!object) return;
    Ref* ref = refOf(object, "DeleteLocalRef");
    if (ref->kind != RefKind::Local && ref->kind != RefKind::Argument)
        fatal("DeleteLocalRef of a reference that is not local");
    // Gives the place back to the capacity count. Arguments were never counted, so deleting one
    // must not lower it.
    if (ref->kind == RefKind::Local) --S.localsLive;
    ref->kind = RefKind::Dead;
}

jint JNICALL EnsureLocalCapacity(JNIEnv*, jint capacity) {
    enter("EnsureLocalCapacity");
    // The request is a total, not an addition, and never lowers the limit: asking for 10 leaves
    // 16, asking for 40 makes it 40.
    if (capacity > S.capacity) S.capacity = static_cast<int>(capacity);
    return JNI_OK;
}

// Fields: the ID must be of the object's class, and of the type the function reads or writes.

FieldValue& fieldOf(jobject object, jfieldID id, char type, const char* function) {
    enter(function);
    Object* self = nonNull(object, function);
    const auto* field = reinterpret_cast<const FieldId*>(id);
    // The owner must be the object's exact class. Without this check, the index could pick an
    // unrelated field or run past the end of the object's fields.
    if (!field || field->owner != self->cls) fatal("%s: a field ID of another class", function);
    const char declared = field->owner->fields[field->index].signature[0];
    // Arrays are references too, so the object functions, which pass 'L', also accept a field
    // declared with '['.
    if (declared != type && !(type == 'L' && declared == '['))
        fatal("%s on field %s of type %s", function, field->owner->fields[field->index].name,
              field->owner->fields[field->index].signature);
    // Answers the slot itself, so that reading and writing go through the same checks.
    return self->fields[static_cast<size_t>(field->index)];
}

// Name and signature must both match, so asking for an int field with "J" fails as if the field
// did not exist. The ID is the address of an entry in the class's ids, which addClass filled once
// and for all.
jfieldID JNICALL GetFieldID(JNIEnv*, jclass cls, const char* name, const char* signature) {
    enter("GetFieldID");
    FakeClass* owner = classOf(cls, "GetFieldID");
    for (int i = 0; i < owner->fieldCount; ++i)
        if (std::strcmp(owner->fields[i].name, name) == 0 && std::strcmp(owner->fields[i].signature, signature) == 0)
            return reinterpret_cast<jfieldID>(&owner->ids[static_cast<size_t>(i)]);
    raise("java/lang/NoSuchFieldError");
    return nullptr;
}

// One body for the integer types: T is the JNI type and Type its signature letter, which fieldOf
// compares with the declaration. The stored jlong is narrowed to T on reading.
template <typename T, char Type>
T JNICALL getIntegralField(JNIEnv*, jobject object, jfieldID id) {
    return static_cast<T>(fieldOf(object, id, Type, "Get<Type>Field").integral);
}

template <typename T, char Type>
void JNICALL setIntegralField(JNIEnv*, jobject object, jfieldID id, T value) {
    fieldOf(object, id, Type, "Set<Type>Field").integral = value;
}

jdouble JNICALL GetDoubleField(JNIEnv*, jobject object, jfieldID id) {
    return fieldOf(object, id, 'D', "GetDoubleField").floating;
}

void JNICALL SetDoubleField(JNIEnv*, jobject object, jfieldID id, jdouble value) {
    fieldOf(object, id, 'D', "SetDoubleField").floating = value;
}

jobject JNICALL GetObjectField(JNIEnv*, jobject object, jfieldID id) {
    return newRef(fieldOf(object, id, 'L', "GetObjectField").ref);
}

void JNICALL SetObjectField(JNIEnv*, jobject object, jfieldID id, jobject value) {
    FieldValue& field = fieldOf(object, id, 'L', "SetObjectField");
    Object* stored = target(value, "SetObjectField");
    const auto* fieldId = reinterpret_cast<const FieldId*>(id);
    std::string signature = fieldId->owner->fields[fieldId->index].signature;
    // Turns the signature into a class name: "Ljava/lang/String;" has 18 characters, and the 16
    // from the second on are java/lang/String. An array signature such as "[B" is already the name
    // of its class.
    if (signature[0] == 'L') signature = signature.substr(1, signature.size() - 2);
    // Null passes for every class, so stored is not null when the message reads its class. The
    // field's type must itself be a known class, or classNamed aborts.
    if (!isInstance(stored, classNamed(signature)))
        fatal("SetObjectField: a %s into a field of type %s", stored->cls->name.c_str(), signature.c_str());
    field.ref = stored;
}

}  // namespace

// Overwrites the placeholders that buildTable has put in these slots, so it must run after them.
void fillObjectFunctions(JNINativeInterface_& t) {
    t.FindClass = FindClass;
    t.GetObjectClass = GetObjectClass;
    t.IsInstanceOf = IsInstanceOf;
    t.Throw = Throw;
    t.ExceptionOccurred = ExceptionOccurred;
    t.ExceptionClear = ExceptionClear;
    t.ExceptionCheck = ExceptionCheck;
    t.NewGlobalRef = NewGlobalRef;
    t.DeleteLocalRef = DeleteLocalRef;
    t.EnsureLocalCapacity = EnsureLocalCapacity;
    t.GetFieldID = GetFieldID;
    t.GetByteField = getIntegralField<jbyte, 'B'>;
    t.GetIntField = getIntegralField<jint, 'I'>;
    t.GetLongField = getIntegralField<jlong, 'J'>;
    t.SetBooleanField = setIntegralField<jboolean, 'Z'>;
    t.SetByteField = setIntegralField<jbyte, 'B'>;
    t.SetIntField = setIntegralField<jint, 'I'>;
    t.SetLongField = setIntegralField<jlong, 'J'>;
    t.GetDoubleField = GetDoubleField;
    t.SetDoubleField = SetDoubleField;
    t.GetObjectField = GetObjectField;
    t.SetObjectField = SetObjectField;
}

namespace {

// A slot of the table that no function here fills: the library called a JNI function this
// environment does not have.
template <int Slot>
void JNICALL unimplemented() {
    // Since fatal does not return, it does not matter that this function lacks the parameters the
    // caller passed, even where the calling convention makes the callee remove them.
    fatal("the JNI function in slot %d of JNINativeInterface_ is not implemented", Slot);
}

// Expands to one assignment for each slot. Each slot gets its own instance of unimplemented, which
// is how the message can tell the number of the function called.
template <int... Slots>
void fillUnimplemented(void** slots, std::integer_sequence<int, Slots...>) {
    ((slots[Slots] = reinterpret_cast<void*>(&unimplemented<Slots>)), ...);
}

}  // namespace

// Treats the table as a plain array of pointers and fills every slot before the real functions
// replace some of them; in the reverse order the placeholders would wipe those out. The slot
// number in a message counts from 0 in the order of jni.h, so 6 is FindClass.
void buildTable() {
    constexpr int kSlots = static_cast<int>(sizeof(JNINativeInterface_) / sizeof(void*));
    fillUnimplemented(reinterpret_cast<void**>(&S.table), std::make_integer_sequence<int, kSlots>());
    fillObjectFunctions(S.table);
    fillValueFunctions(S.table);
}

}  // namespace fakejni
