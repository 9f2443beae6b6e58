// Opening a database file: making it when missing, refusing one of another kind or a newer
// format without changing it, and the settings every connection runs with.
#include <cstdio>

#include "file_state.h"

namespace zafdb::storage {

namespace {

// Written once, by the process that makes the file, in one transaction with the header's ids.
constexpr const char* kSchema = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE objects(ref INTEGER PRIMARY KEY, version INTEGER NOT NULL, class INTEGER NOT NULL,
                     format INTEGER NOT NULL, named BLOB, indexed BLOB, bytes BLOB, checksum INTEGER NOT NULL);
CREATE TABLE commits(sequence INTEGER PRIMARY KEY, objects BLOB NOT NULL);
CREATE TABLE roots(name TEXT PRIMARY KEY, value INTEGER NOT NULL, version INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX roots_by_version ON roots(version);
CREATE TABLE symbols(name BLOB PRIMARY KEY, ref INTEGER NOT NULL UNIQUE) WITHOUT ROWID;
)sql";

int exec(FileState& file, const std::string& sql) {
    return sqlite3_exec(file.db(), sql.c_str(), nullptr, nullptr, nullptr);
}

// The journal mode sql answers (a pragma that asks or sets it), asked again while it is refused
// as busy, for as long as the busy timeout: SQLite refuses a switch of the journal while others
// read the file at once, without waiting.
int journalMode(FileState& file, const char* sql, std::string& mode) {
    const int pause = 5;
    for (int waited = 0;; waited += pause) {
        Statement statement;
        int rc = statement.prepare(file.db(), sql);
        if (rc == SQLITE_OK) rc = sqlite3_step(statement.get());
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement.get(), 0);
            mode = text ? reinterpret_cast<const char*>(text) : "";
            return SQLITE_OK;
        }
        if ((rc & 0xFF) != SQLITE_BUSY || waited >= file.busyTimeoutMs) return rc;
        sqlite3_sleep(pause);
    }
}

// Puts the file in WAL, where readers and one writer share it: a session's reader holds its
// snapshot while its writer commits. A file found in another mode (made before WAL came with the
// schema, or switched by another program) is set to WAL; one that cannot be written stays as it
// is, for reading.
Status keepWal(FileState& file) {
    std::string mode;
    int rc = journalMode(file, "PRAGMA journal_mode", mode);
    if (rc == SQLITE_OK && mode != "wal" && sqlite3_db_readonly(file.db(), "main") != 1)
        rc = journalMode(file, "PRAGMA journal_mode = WAL", mode);
    return rc == SQLITE_OK ? Status::success() : failed(file, rc, ErrorCode::kFileCannotWrite);
}

// Makes the schema when the file holds nothing yet; another process may be making it at once.
// WAL comes first: on an empty file it only marks the connection, and the schema's commit is
// then the first write, into the log, with the header that says WAL. A file cut short at any
// point is thus empty or in WAL with its schema.
Status makeWhenEmpty(FileState& file) {
    Status wal = keepWal(file);
    if (!wal.ok()) return wal;
    int rc = exec(file, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotOpen);
    int64_t tables = 0, application = 0;
    rc = readPragma(file, "SELECT count(*) FROM sqlite_schema", tables);
    if (rc == SQLITE_OK) rc = readPragma(file, "PRAGMA application_id", application);
    const bool making = rc == SQLITE_OK && tables == 0 && application == 0;
    if (making) {
        const std::string first = std::to_string(file.options.firstSlot);
        const uint32_t fixedEnd = file.options.fixedEnd ? file.options.fixedEnd : file.options.firstSlot;
        rc = exec(file, std::string(kSchema) + kViewsSchema +
                            "INSERT INTO meta VALUES ('sequence', 0), ('log_from', 1), ('next_slot', " + first +
                            "), ('first_slot', " + first + "), ('fixed_end', " + std::to_string(fixedEnd) + ");" +
                            "PRAGMA application_id = " + std::to_string(kApplicationId) +
                            "; PRAGMA user_version = " + std::to_string(kFormatVersion) + ";");
    }
    if (rc == SQLITE_OK) rc = exec(file, "COMMIT");
    if (rc != SQLITE_OK) {
        exec(file, "ROLLBACK");
        return failed(file, rc, ErrorCode::kFileCannotWrite);
    }
    return Status::success();
}

// What the header says, read in one statement: opening reads little.
struct Header {
    int64_t application = 0, format = 0, tables = 0;
};

int readHeader(FileState& file, Header& header) {
    Statement statement;
    int rc = statement.prepare(file.db(),
                               "SELECT a.application_id, u.user_version, (SELECT count(*) FROM sqlite_schema) "
                               "FROM pragma_application_id a, pragma_user_version u");
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW) return rc;
    header.application = sqlite3_column_int64(statement.get(), 0);
    header.format = sqlite3_column_int64(statement.get(), 1);
    header.tables = sqlite3_column_int64(statement.get(), 2);
    return SQLITE_OK;
}

// Refuses a file this library did not make, or made in a format it does not know.
Status checkKind(FileState& file, Header& header) {
    int rc = readHeader(file, header);
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotRead);
    if (header.application == 0 && header.tables == 0) return makeWhenEmpty(file);
    Status refused = refusedKind(file.path, header.application, header.format);
    if (!refused.ok()) return refused;
    return bringToCurrentFormat(file, header.format);
}

// A file of an older format brought to this one, in one transaction (another process may be
// doing so at once); one that cannot be written is read as it is.
Status upgrade(FileState& file, const Header& header) {
    if (header.format >= kFormatVersion || header.tables == 0) return Status::success();
    if (sqlite3_db_readonly(file.db(), "main") == 1) {
        file.keepsImages = false;
        return Status::success();
    }
    int rc = exec(file, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotOpen);
    int64_t format = 0;
    rc = readPragma(file, "PRAGMA user_version", format);
    if (rc == SQLITE_OK && format < kFormatVersion)
        rc = exec(file, std::string(kViewsSchema) + "PRAGMA user_version = " + std::to_string(kFormatVersion) + ";");
    if (rc == SQLITE_OK) rc = exec(file, "COMMIT");
    if (rc != SQLITE_OK) {
        exec(file, "ROLLBACK");
        return failed(file, rc, ErrorCode::kFileCannotWrite);
    }
    return Status::success();
}

// The file is in WAL from its making, and set to it again when found in another mode. Every
// commit is synced before it answers. The log and its index
// stay beside the file after the last close, so that a file that can no longer be written (a
// read-only mount, its permissions) can still be read; the log is emptied at the last close (any
// size limit does so), so that the next open has none to replay. As commits go, the log is
// copied into the file whenever it passes a quarter of its limit, and starts again from its
// beginning, cut to the limit: no view holds it (views.cpp).
Status configure(FileState& file) {
    // Ours: its log may now be checkpointed at the last close.
    sqlite3_db_config(file.db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    int persist = 1;
    sqlite3_file_control(file.db(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    int rc = exec(file, "PRAGMA synchronous = FULL; PRAGMA journal_size_limit = 4194304; PRAGMA wal_autocheckpoint = " +
                            std::to_string(kCheckpointPages));
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotOpen);
    return keepWal(file);
}

bool exists(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file) std::fclose(file);
    return file != nullptr;
}

}  // namespace

int readPragma(FileState& file, const char* sql, int64_t& value) {
    Statement statement;
    int rc = statement.prepare(file.db(), sql);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW) return rc;
    value = sqlite3_column_int64(statement.get(), 0);
    return SQLITE_OK;
}

void FileStateCloser::operator()(FileState* state) const noexcept {
    if (state) closeView(*state);
    delete state;
}

Status openFile(const std::string& name, const OpenOptions& options, FileHandle& out) {
    return guarded("openFile", [&]() -> Status {
        out.reset();
        FileHandle file(new FileState);
        file->busyTimeoutMs = options.busyTimeoutMs;
        file->options = options;
        Status status = pathOfName(name, file->path);
        if (status.ok() && !options.openHere) status = refuseForeign(file->path, file->path);
        if (!status.ok()) return status;
        const std::string& path = file->path;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
        int rc = sqlite3_open_v2(sqliteName(path).c_str(), &file->connection.db, flags, nullptr);
        if (rc != SQLITE_OK) return Status::failure(ErrorCode::kFileCannotOpen, described(*file, rc));
        sqlite3_extended_result_codes(file->db(), 1);
        // Until the file is known to be one of ours, its log is left as it was found: kept when
        // it was there, removed again when this open made it, and never checkpointed.
        sqlite3_db_config(file->db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        int persist = exists(path + "-wal") ? 1 : 0;
        sqlite3_file_control(file->db(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        sqlite3_busy_timeout(file->db(), options.busyTimeoutMs);
        Header header;
        status = checkKind(*file, header);
        if (status.ok()) status = upgrade(*file, header);
        if (status.ok()) status = configure(*file);
        if (status.ok()) status = fitFixedObjects(*file);
        if (!status.ok()) return status;
        noteIdentities(*file);
        out = std::move(file);
        return Status::success();
    });
}

}  // namespace zafdb::storage
