// Bringing a file of an older format of this library to the current one when it is opened, in
// one transaction: a process killed meanwhile leaves it as it was, to be brought up next time.
#include <utility>

#include "file_state.h"

namespace zafdb::storage {

namespace {

// The format before checksums.
constexpr int64_t kBeforeChecksums = 1;

int exec(FileState& file, const char* sql) {
    return sqlite3_exec(file.db(), sql, nullptr, nullptr, nullptr);
}

// Every object's row gets the checksum of what it holds now.
int addChecksums(FileState& file) {
    int rc = exec(file, "ALTER TABLE objects ADD COLUMN checksum INTEGER NOT NULL DEFAULT 0");
    if (rc != SQLITE_OK) return rc;
    std::vector<std::pair<int64_t, int64_t>> sums;
    Statement rows;
    rc = rows.prepare(file.db(), "SELECT ref, version, class, format, named, indexed, bytes FROM objects");
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        const RowImage row = storedRow(rows.get(), 1, sqlite3_column_int64(rows.get(), 0));
        sums.emplace_back(row.ref, rowChecksum(row));
    }
    if (rc != SQLITE_DONE) return rc;
    Statement update;
    rc = update.prepare(file.db(), "UPDATE objects SET checksum = ?2 WHERE ref = ?1");
    for (const auto& [ref, sum] : sums) {
        if (rc != SQLITE_OK) return rc;
        StatementUse use(update);
        sqlite3_bind_int64(use.get(), 1, ref);
        sqlite3_bind_int64(use.get(), 2, sum);
        rc = sqlite3_step(use.get());
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    return rc;
}

}  // namespace

Status bringToCurrentFormat(FileState& file, int64_t format) {
    if (format > kBeforeChecksums) return Status::success();
    // A file this handle may only read is read as it is, without checksums to check.
    if (sqlite3_db_readonly(file.db(), "main") == 1) {
        file.checksums = false;
        return Status::success();
    }
    int rc = exec(file, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotWrite);
    // Another process may have brought it up meanwhile.
    rc = readPragma(file, "PRAGMA user_version", format);
    if (rc == SQLITE_OK && format <= kBeforeChecksums) rc = addChecksums(file);
    if (rc == SQLITE_OK && format <= kBeforeChecksums)
        rc = exec(file, ("PRAGMA user_version = " + std::to_string(kFormatVersion)).c_str());
    if (rc == SQLITE_OK) rc = exec(file, "COMMIT");
    if (rc == SQLITE_OK) return Status::success();
    exec(file, "ROLLBACK");
    return failed(file, rc, ErrorCode::kFileCannotWrite);
}

}  // namespace zafdb::storage
