// Garbage: objects that the client gave up and that nothing live refers to go away.
#ifndef ZAFCLIENT_COLLECT_H
#define ZAFCLIENT_COLLECT_H

#include <vector>

#include "database.h"

namespace zafdb {

// An object made at bootstrap, below the first free slot; the store (store.cpp) defines it,
// since it numbers the slots.
bool isFixedObject(OopType oop);

// Drops those of `released` that no session holds (export set or roots), that are not fixed,
// that the store's tables do not name and that no remaining object refers to. Callers offer
// only what they know to be given up (references just removed from an export set, what an
// execution made and left unheld); nothing else is ever dropped, whoever may know it.
void collectReleased(const std::vector<OopType>& released);

}  // namespace zafdb

#endif  // ZAFCLIENT_COLLECT_H
