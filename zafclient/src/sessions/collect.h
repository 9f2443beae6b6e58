// Garbage: a session's own objects that nothing it holds reaches go away, and a reference to one
// is an error from then on. Committed objects belong to the database and stay.
#ifndef ZAFCLIENT_COLLECT_H
#define ZAFCLIENT_COLLECT_H

#include "database.h"

namespace zafdb {

// Collects once enough has been allocated since the last collection (as many objects as
// were live after it, and at least kMinCollectionInterval), or at once when the setting
// collectEagerly asks for it. Called where no operation is half done (a release, the
// end of an execution start or resume), so that every reference a session holds outside its
// objects is among its roots: its export set and roots, its pending and held errors (and the
// library's), and its changes to committed objects. Collecting when due keeps the cost per
// allocation constant.
void collectIfDue();

constexpr size_t kMinCollectionInterval = 4096;

}  // namespace zafdb

#endif  // ZAFCLIENT_COLLECT_H
