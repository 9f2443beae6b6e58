// Fitting a file's references to this library's fixed objects at open. A file made by an earlier
// release may begin its own references where this library's fixed objects now lie, and may name
// fixed objects that now lie elsewhere: a process that may write it renumbers it, in one SQLite
// transaction, before anything reads it. Its named roots move to this library's first slot, its
// other objects up to that slot move past its next slot, and every reference the file keeps is
// rewritten (objects' classes and parts, kept images, the log, roots, symbols), each row changed
// with its checksum again. A process killed meanwhile leaves the file as it was.
#include <algorithm>
#include <string>
#include <vector>

#include "file_state.h"
#include "objects/references.h"

namespace zafdb::storage {

namespace {

// Slots above this do not fit a reference (slot << 2 | 1 in 32 bits).
constexpr int64_t kSlotLimit = int64_t{1} << 30;

// The tables of the file; none of another name may hold a reference this code does not know.
constexpr const char* kKnownTables[] = {"meta", "objects", "commits", "roots", "symbols", "views", "old_objects"};

bool knownTable(const std::string& name) {
    for (const char* known : kKnownTables)
        if (name == known) return true;
    return name.rfind("sqlite_", 0) == 0;
}

// What the file says of its references.
struct Layout {
    int64_t first = 0, next = 0, fixedEnd = 0;
};

int readLayout(FileState& file, Layout& out) {
    int rc = readMeta(file, "first_slot", out.first);
    if (rc == SQLITE_OK) rc = readMeta(file, "next_slot", out.next);
    if (rc != SQLITE_OK) return rc;
    // A file made before the key came: its fixed objects ended at its first slot.
    rc = readMeta(file, "fixed_end", out.fixedEnd);
    if (rc == SQLITE_CORRUPT) out.fixedEnd = out.first;
    return rc == SQLITE_CORRUPT ? SQLITE_OK : rc;
}

// Where this library's fixed objects end; a handle that names none takes the file's as they are.
int64_t libraryFixedEnd(const FileState& file, const Layout& layout) {
    if (file.options.fixedEnd) return file.options.fixedEnd;
    return std::min<int64_t>(layout.fixedEnd, file.options.firstSlot);
}

// How the file's references become this library's.
struct Plan {
    Layout file;
    int64_t fixedEnd = 0, newFirst = 0, base = 0, newNext = 0;
    FixedMap fixed;  // empty: the file's fixed objects lie where this library's do

    bool moves() const { return file.first != newFirst; }

    OopType map(OopType oop) const {
        if ((oop & kHeapTagMask) != kHeapTag || oop <= 1) return oop;
        const int64_t slot = slotOf(oop);
        if (slot >= fixed.base && slot - fixed.base < static_cast<int64_t>(fixed.slots.size()))
            return heapRef(fixed.slots[slot - fixed.base]);
        if (slot == file.first) return heapRef(static_cast<uint32_t>(newFirst));
        if (file.first < newFirst && slot > file.first && slot <= newFirst)
            return heapRef(static_cast<uint32_t>(base + (slot - file.first)));
        return oop;
    }

    bool mapAll(std::vector<OopType>& oops) const {
        bool changed = false;
        for (OopType& oop : oops) {
            const OopType mapped = map(oop);
            changed |= mapped != oop;
            oop = mapped;
        }
        return changed;
    }
};

bool identity(const FixedMap& fixed) {
    for (size_t i = 0; i < fixed.slots.size(); ++i)
        if (fixed.slots[i] != fixed.base + i) return false;
    return true;
}

// The plan for the file as it is; the refusal of one whose fixed objects this library cannot
// tell. needed answers whether anything changes, must whether the file cannot be read without.
Status planFor(FileState& file, const Layout& layout, Plan& plan, bool& needed, bool& must) {
    const int64_t fixedEnd = libraryFixedEnd(file, layout);
    plan = Plan{};
    plan.file = layout;
    plan.fixedEnd = fixedEnd;
    const std::string ends = ": its fixed objects end at slot " + std::to_string(layout.fixedEnd) +
                             ", this library's at " + std::to_string(fixedEnd);
    if (layout.fixedEnd > fixedEnd)
        return Status::failure(ErrorCode::kFileNotADatabase, file.path + ends + ": made by a later release");
    if (layout.fixedEnd < fixedEnd) {
        if (file.options.fixedMapOf) plan.fixed = file.options.fixedMapOf(static_cast<uint32_t>(layout.fixedEnd));
        const bool covers =
            plan.fixed.base > 0 && plan.fixed.base + plan.fixed.slots.size() == static_cast<uint64_t>(layout.fixedEnd);
        if (!covers)
            return Status::failure(
                ErrorCode::kFileNotADatabase,
                file.path + ends + ": made by a release whose fixed objects this library does not know");
        if (identity(plan.fixed)) plan.fixed = FixedMap{};
    }
    // Every file's references begin at this library's first slot, where its named roots are: its
    // objects up to there move past its next slot, and the roots to it.
    plan.newFirst = file.options.firstSlot;
    plan.base = std::max(layout.next, plan.newFirst + 1);
    plan.newNext = layout.first < plan.newFirst ? plan.base + (plan.newFirst - layout.first) + 1 : layout.next;
    if (plan.newNext > kSlotLimit)
        return Status::failure(ErrorCode::kFileOutOfReferences, file.path + ": no references left to renumber it");
    must = plan.moves() || !plan.fixed.slots.empty();
    needed = must || layout.fixedEnd != fixedEnd;
    return Status::success();
}

// A table this code does not know may hold references it would leave as they were.
int checkTables(FileState& file, std::string& unknown) {
    Statement tables;
    int rc = tables.prepare(file.db(), "SELECT name FROM sqlite_schema WHERE type = 'table'");
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(tables.get(), 0));
        if (!knownTable(name)) unknown = name;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// An object's row, current or kept, with its references mapped.
struct Row {
    int64_t rowid = 0, ref = 0, version = 0, cls = 0, format = 0;
    std::vector<OopType> named, indexed;
    std::vector<uint8_t> bytes;
};

// The rows of objects or old_objects whose reference or parts change, by reference downwards:
// written in that order, a row moving to the first slot finds it already left.
int changedRows(FileState& file, const Plan& plan, const std::string& table, std::vector<Row>& out) {
    Statement rows;
    int rc = rows.prepare(file.db(), ("SELECT rowid, ref, version, class, format, named, indexed, bytes FROM " + table +
                                      " ORDER BY ref DESC")
                                         .c_str());
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = rows.get();
        Row row;
        row.rowid = sqlite3_column_int64(s, 0);
        const int64_t ref = sqlite3_column_int64(s, 1);
        row.ref = plan.map(static_cast<OopType>(ref));
        row.version = sqlite3_column_int64(s, 2);
        const int64_t cls = sqlite3_column_int64(s, 3);
        row.cls = plan.map(static_cast<OopType>(cls));
        row.format = sqlite3_column_int64(s, 4);
        row.named = decodeSlots(sqlite3_column_blob(s, 5), sqlite3_column_bytes(s, 5));
        row.indexed = decodeSlots(sqlite3_column_blob(s, 6), sqlite3_column_bytes(s, 6));
        bool changed = row.ref != ref || row.cls != cls;
        changed |= plan.mapAll(row.named);
        changed |= plan.mapAll(row.indexed);
        if (!changed) continue;
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(s, 7));
        if (bytes) row.bytes.assign(bytes, bytes + sqlite3_column_bytes(s, 7));
        out.push_back(std::move(row));
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int rewriteRows(FileState& file, const Plan& plan, const std::string& table) {
    std::vector<Row> rows;
    int rc = changedRows(file, plan, table, rows);
    if (rc != SQLITE_OK) return rc;
    Statement update;
    rc = update.prepare(file.db(), ("UPDATE " + table +
                                    " SET ref = ?2, class = ?3, named = ?4, indexed = ?5, checksum = ?6 "
                                    "WHERE rowid = ?1")
                                       .c_str());
    for (const Row& row : rows) {
        if (rc != SQLITE_OK) return rc;
        static const uint8_t kNothing = 0;
        RowImage image;
        image.ref = row.ref;
        image.version = row.version;
        image.cls = row.cls;
        image.format = row.format;
        image.named = slotBytes(row.named, file.namedScratch);
        image.indexed = slotBytes(row.indexed, file.indexedScratch);
        image.bytes = {row.bytes.empty() ? &kNothing : row.bytes.data(), row.bytes.size()};
        StatementUse use(update);
        sqlite3_bind_int64(use.get(), 1, row.rowid);
        sqlite3_bind_int64(use.get(), 2, row.ref);
        sqlite3_bind_int64(use.get(), 3, row.cls);
        sqlite3_bind_blob(use.get(), 4, image.named.data, static_cast<int>(image.named.size), SQLITE_STATIC);
        sqlite3_bind_blob(use.get(), 5, image.indexed.data, static_cast<int>(image.indexed.size), SQLITE_STATIC);
        sqlite3_bind_int64(use.get(), 6, rowChecksum(image));
        rc = sqlite3_step(use.get());
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    return rc;
}

// The commits' log: each commit's references (in any order: changesSince sorts them).
int rewriteLog(FileState& file, const Plan& plan) {
    std::vector<std::pair<int64_t, std::vector<OopType>>> changed;
    Statement rows;
    int rc = rows.prepare(file.db(), "SELECT sequence, objects FROM commits");
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        std::vector<OopType> oops =
            decodeSlots(sqlite3_column_blob(rows.get(), 1), sqlite3_column_bytes(rows.get(), 1));
        if (!plan.mapAll(oops)) continue;
        changed.emplace_back(sqlite3_column_int64(rows.get(), 0), std::move(oops));
    }
    if (rc != SQLITE_DONE) return rc;
    Statement update;
    rc = update.prepare(file.db(), "UPDATE commits SET objects = ?2 WHERE sequence = ?1");
    for (const auto& [sequence, oops] : changed) {
        if (rc != SQLITE_OK) return rc;
        StatementUse use(update);
        sqlite3_bind_int64(use.get(), 1, sequence);
        bindSlots(use.get(), 2, oops, file.namedScratch);
        rc = sqlite3_step(use.get());
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    return rc;
}

// A table of names and the reference each names: roots (value) or symbols (ref).
int rewriteNamed(FileState& file, const Plan& plan, const char* table, const char* column) {
    std::vector<std::pair<std::string, OopType>> changed;
    Statement rows;
    int rc = rows.prepare(file.db(), (std::string("SELECT name, ") + column + " FROM " + table).c_str());
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        const auto oop = static_cast<OopType>(sqlite3_column_int64(rows.get(), 1));
        if (plan.map(oop) == oop) continue;
        const auto* name = static_cast<const char*>(sqlite3_column_blob(rows.get(), 0));
        changed.emplace_back(std::string(name, name + sqlite3_column_bytes(rows.get(), 0)), plan.map(oop));
    }
    if (rc != SQLITE_DONE) return rc;
    Statement update;
    // The name is bound as the column holds it: roots keep text, symbols bytes.
    const bool text = std::string(table) == "roots";
    rc = update.prepare(file.db(),
                        (std::string("UPDATE ") + table + " SET " + column + " = ?2 WHERE name = ?1").c_str());
    for (const auto& [name, oop] : changed) {
        if (rc != SQLITE_OK) return rc;
        StatementUse use(update);
        if (text)
            sqlite3_bind_text(use.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        else
            sqlite3_bind_blob(use.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_int64(use.get(), 2, oop);
        rc = sqlite3_step(use.get());
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    return rc;
}

int writeLayout(FileState& file, const Plan& plan) {
    int rc = writeMeta(file, "first_slot", plan.newFirst);
    if (rc == SQLITE_OK) rc = writeMeta(file, "next_slot", plan.newNext);
    if (rc != SQLITE_OK) return rc;
    Statement statement;
    rc = statement.prepare(file.db(), "INSERT OR REPLACE INTO meta (key, value) VALUES ('fixed_end', ?1)");
    if (rc != SQLITE_OK) return rc;
    sqlite3_bind_int64(statement.get(), 1, plan.fixedEnd);
    rc = sqlite3_step(statement.get());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int rewriteAll(FileState& file, const Plan& plan) {
    int rc = rewriteRows(file, plan, "objects");
    if (rc == SQLITE_OK) rc = rewriteRows(file, plan, "old_objects");
    if (rc == SQLITE_OK) rc = rewriteLog(file, plan);
    if (rc == SQLITE_OK) rc = rewriteNamed(file, plan, "roots", "value");
    if (rc == SQLITE_OK) rc = rewriteNamed(file, plan, "symbols", "ref");
    if (rc == SQLITE_OK) rc = writeLayout(file, plan);
    return rc;
}

// Views of other processes read the file by its present references: it is renumbered once none
// is left.
int otherViews(FileState& file, int64_t& count) {
    int rc = dropDeadViews(file);
    return rc == SQLITE_OK ? readPragma(file, "SELECT count(*) FROM views", count) : rc;
}

Status renumber(FileState& file) {
    WriteTransaction transaction(file);
    int rc = transaction.begin();
    Layout layout;
    // Another process may have renumbered it meanwhile.
    if (rc == SQLITE_OK) rc = readLayout(file, layout);
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotWrite);
    Plan plan;
    bool needed = false, must = false;
    Status status = planFor(file, layout, plan, needed, must);
    if (!status.ok() || !needed) return status;
    // Where no reference changes (fixed objects only added), the end of the fixed objects is all
    // that is written.
    std::string unknown;
    int64_t views = 0;
    rc = must ? checkTables(file, unknown) : SQLITE_OK;
    if (rc == SQLITE_OK && must) rc = otherViews(file, views);
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotWrite);
    if (!unknown.empty())
        return Status::failure(ErrorCode::kFileNotADatabase,
                               file.path + ": its table " + unknown + " is none this library can renumber");
    if (views > 0)
        return Status::failure(ErrorCode::kFileBusy, file.path +
                                                         ": made by an earlier release and open in another process: "
                                                         "it is upgraded at its first open while no other process "
                                                         "has it open");
    rc = must ? rewriteAll(file, plan) : writeLayout(file, plan);
    if (rc == SQLITE_OK) rc = transaction.commit();
    return rc == SQLITE_OK ? Status::success() : failed(file, rc, ErrorCode::kFileCannotWrite);
}

}  // namespace

Status fitFixedObjects(FileState& file) {
    Layout layout;
    int rc = readLayout(file, layout);
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotRead);
    Plan plan;
    bool needed = false, must = false;
    Status status = planFor(file, layout, plan, needed, must);
    if (status.ok() && needed && !readOnly(file))
        status = renumber(file);
    else if (status.ok() && must)
        status = Status::failure(ErrorCode::kFileCannotWrite,
                                 file.path +
                                     ": made by an earlier release, whose objects must be renumbered for "
                                     "this library's: open it once with write access to upgrade it");
    if (!status.ok()) return status;
    // Read again: the renumbering moved it.
    rc = readLayout(file, layout);
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotRead);
    file.firstSlot = static_cast<uint32_t>(layout.first);
    return Status::success();
}

uint32_t firstSlot(const FileState& file) {
    return file.firstSlot;
}

}  // namespace zafdb::storage
