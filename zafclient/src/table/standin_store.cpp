// The store's part of the control surface: objects built and read past the operations' rules,
// and what the current session holds.
#include <vector>

#include "database.h"
#include "objects/values.h"
#include "sessions/collect.h"

using namespace zafdb;

// Gives C callers a flat view of the object store: they can read, build and overwrite objects
// through ZafStandInObject, and ask what the current session holds. Reading lends pointers into
// the stored object, while building and replacing copy the view's arrays into a new Object first.
// The session queries fill a buffer the caller provides and return 0 when there is no current
// session.
static_assert(ZAF_STANDIN_CLASS_SLOT_IS_COLLECTION == kClassSlotIsCollection, "class slots");
static_assert(ZAF_STANDIN_CLASS_SLOT_HISTORY == kClassSlotHistory, "class slots");
static_assert(ZAF_STANDIN_COLLECTION_INTERVAL == kMinCollectionInterval, "collection interval");

namespace {

// A null pointer or a count of zero or less gives an empty vector, so a view may leave unused
// parts null.
template <typename T>
std::vector<T> copied(const T* values, int32_t count) {
    if (!values || count <= 0) return {};
    return std::vector<T>(values, values + count);
}

Object objectOf(const ZafStandInObject& view) {
    Object object;
    object.cls = view.cls;
    object.format = static_cast<uint8_t>(view.format);
    object.named = copied(view.named, view.namedCount);
    object.oops = copied(view.indexed, view.indexedCount);
    object.bytes = copied(view.bytes, view.byteCount);
    return object;
}

// Returns the full size, not the number written: with 5 values and room for 3, it fills 3 and
// returns 5. A room of 0 writes nothing, which lets a caller ask for the size first.
template <typename Container>
int32_t handOut(const Container& values, OopType* oops, int32_t room) {
    int32_t i = 0;
    for (auto it = values.begin(); it != values.end() && i < room; ++it) oops[i++] = *it;
    return static_cast<int32_t>(values.size());
}

}  // namespace

extern "C" {

// The view owns nothing: its pointers lead into the object's own vectors, so they hold only until
// that object is changed or freed.
ZAFRTL_API int zafStandInLookup(OopType oop, ZafStandInObject* view) {
    const Object* object = lookup(oop);
    if (!object || !view) return 0;
    view->cls = object->cls;
    view->format = object->format;
    view->named = object->named.data();
    view->namedCount = static_cast<int32_t>(object->named.size());
    view->indexed = object->oops.data();
    view->indexedCount = static_cast<int32_t>(object->oops.size());
    view->bytes = object->bytes.data();
    view->byteCount = static_cast<int32_t>(object->bytes.size());
    return 1;
}

ZAFRTL_API OopType zafStandInMake(const ZafStandInObject* view) {
    return view ? allocate(objectOf(*view)) : 0;
}

ZAFRTL_API int zafStandInReplace(OopType oop, const ZafStandInObject* view) {
    if (!view || !lookup(oop)) return 0;
    Object* object = writable(oop);
    if (!object) return 0;
    // objectOf builds a fresh Object that knows nothing of the old mark, so the mark is saved
    // before the assignment and put back after it.
    const uint32_t mark = object->collectionMark;
    *object = objectOf(*view);
    object->collectionMark = mark;
    return 1;
}

ZAFRTL_API OopType zafStandInClassNamed(const char* name) {
    return name ? classNamed(name) : 0;
}

ZAFRTL_API OopType zafStandInIntegerOop(int64_t value) {
    return integerOop(value);
}

ZAFRTL_API int32_t zafStandInObjectCount(void) {
    // The committed objects in memory, and those every session of it made that no commit
    // published (a database file's objects are counted by no one: they are in the file).
    const Database& d = db();
    size_t count = d.committed->objectCount();
    // A session's copies stand for objects already counted in the committed store, so they are
    // subtracted: 10 committed, with 5 own of which 2 are copies, makes 13.
    for (const auto& [number, session] : d.sessions)
        if (session.store == d.committed.get()) count += session.own.size() - session.copies.size();
    return static_cast<int32_t>(count);
}

ZAFRTL_API OopType zafStandInNextReference(void) {
    return heapRef(viewedStore().nextSlot());
}

ZAFRTL_API int32_t zafStandInExported(OopType* oops, int32_t room) {
    const Session* session = currentSession();
    return session ? handOut(session->exported, oops, room) : 0;
}

ZAFRTL_API int32_t zafStandInChanged(OopType* oops, int32_t room) {
    const Session* session = currentSession();
    return session ? liveChanges(*session, oops, room) : 0;
}

// Reads changedSet as it stands, where zafStandInChanged goes through liveChanges.
ZAFRTL_API int32_t zafStandInChangedOnce(OopType* oops, int32_t room) {
    const Session* session = currentSession();
    return session ? handOut(session->changedSet, oops, room) : 0;
}

// Without a current session this does nothing, and the caller gets no sign of it.
ZAFRTL_API void zafStandInAddRoot(OopType oop) {
    if (Session* session = currentSession()) session->roots.insert(oop);
}

}  // extern "C"
