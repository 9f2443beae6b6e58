// The floor: SQLite's own C API doing what the client library's commits and first reads make
// SQLite do, and nothing else. The rows it writes are the rows the client library wrote (read
// back from its file), into tables declared as the file declares them, so that both sides write
// the same bytes in the same layout; the bookkeeping the client library adds (its log of
// commits, the sequence) is the wiring whose cost the ratio shows.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "file_bench.h"

namespace filebench::floor {

namespace {

// The tables a commit writes, keyed as the storage declares them.
const char* const kTables[] = {"objects", "roots"};

// Owns one SQLite handle and closes it at the end of its scope. Copying is deleted because two
// owners would close the same handle twice.
class Connection {
public:
    explicit Connection(const std::string& path, int flags = SQLITE_OPEN_READWRITE) {
        // SQLite normally hands back a handle even when the open fails, and its message is read
        // from there; a null handle means that there was no memory for one.
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK)
            fail("open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close_v2(db_); }
    sqlite3* get() const { return db_; }

    // Runs one or more statements separated by semicolons and drops any rows they give, which is
    // why declare() can pass settings and schema in one string.
    void exec(const std::string& sql) const {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql + ": " + sqlite3_errmsg(db_));
    }

private:
    sqlite3* db_ = nullptr;
};

// Owns one prepared statement, finalized with the object. It borrows the connection's handle, kept
// for error messages, so the Connection has to outlive its use.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK)
            fail(sql + ": " + sqlite3_errmsg(db));
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(statement_); }
    sqlite3_stmt* get() const { return statement_; }
    sqlite3* db() const { return db_; }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// Copies a column of the current row, since SQLite's own pointers last only until the next step,
// reset or finalize. The type is read first and picks the matching accessor, so no conversion
// takes place; a NULL keeps the defaults and only its type.
Value valueAt(sqlite3_stmt* statement, int column) {
    Value value;
    value.type = sqlite3_column_type(statement, column);
    if (value.type == SQLITE_INTEGER) value.integer = sqlite3_column_int64(statement, column);
    if (value.type == SQLITE_FLOAT) value.real = sqlite3_column_double(statement, column);
    if (value.type == SQLITE_TEXT || value.type == SQLITE_BLOB) {
        const void* data = sqlite3_column_blob(statement, column);
        value.bytes.assign(static_cast<const char*>(data),
                           static_cast<size_t>(sqlite3_column_bytes(statement, column)));
    }
    return value;
}

// Binds with the type the value was read with, so the floor stores what the client library's file
// held. Indexes count from 1. A default Value, of type 0, is bound as NULL.
void bindValue(sqlite3_stmt* statement, int index, const Value& value) {
    switch (value.type) {
        case SQLITE_INTEGER:
            sqlite3_bind_int64(statement, index, value.integer);
            break;
        case SQLITE_FLOAT:
            sqlite3_bind_double(statement, index, value.real);
            break;
        case SQLITE_TEXT:
            // SQLITE_STATIC makes SQLite use the bytes in place without a copy, so the row must
            // stay alive and unchanged until the statement has been stepped. File::write steps
            // right after binding, while it still holds the row.
            sqlite3_bind_text(statement, index, value.bytes.data(), static_cast<int>(value.bytes.size()),
                              SQLITE_STATIC);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob(statement, index, value.bytes.data(), static_cast<int>(value.bytes.size()),
                              SQLITE_STATIC);
            break;
        default:
            sqlite3_bind_null(statement, index);
            break;
    }
}

// Steps the statement to its end and copies each row. The loop also stops on an error, so anything
// but SQLITE_DONE fails here instead of passing for a shorter result.
std::vector<Row> rowsOf(Statement& statement) {
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        Row row;
        for (int c = 0; c < sqlite3_column_count(statement.get()); ++c) row.push_back(valueAt(statement.get(), c));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) fail(std::string("reading rows: ") + sqlite3_errmsg(statement.db()));
    return rows;
}

// Reads both tables with the same condition, which is pasted into the SQL as it stands, or empty
// for all rows.
Rows read(const std::string& path, const std::string& where) {
    Connection file(path, SQLITE_OPEN_READONLY);
    // One transaction around both selects makes them see the same state of the file, even if a
    // commit lands between them.
    file.exec("BEGIN");
    Rows rows;
    for (const char* table : kTables) {
        Statement select(file.get(), std::string("SELECT * FROM ") + table + where);
        const bool objects = table == std::string("objects");
        (objects ? rows.objects : rows.roots) = rowsOf(select);
        // Names come from the statement, not from a row, so they are there even when no object
        // matches. nextVersion() needs them to find its column.
        for (int c = 0; objects && c < sqlite3_column_count(select.get()); ++c)
            rows.objectColumns.push_back(sqlite3_column_name(select.get(), c));
    }
    file.exec("COMMIT");
    return rows;
}

struct Column {
    std::string name;
    bool key = false;
};

// Lists the columns in declared order, the order of SELECT *, so that position c in a Row is
// parameter c + 1 in the SQL that Table builds. pk is 0 outside the primary key and the column's
// place in the key, from 1, within it.
std::vector<Column> columnsOf(sqlite3* db, const std::string& table) {
    Statement info(db, "SELECT name, pk FROM pragma_table_info('" + table + "') ORDER BY cid");
    std::vector<Column> columns;
    for (const Row& row : rowsOf(info)) columns.push_back({row[0].bytes, row[1].integer != 0});
    if (columns.empty()) fail("the file has no table " + table);
    return columns;
}

}  // namespace

Rows lastCommit(const std::string& path) {
    return read(path, " WHERE version = (SELECT value FROM meta WHERE key = 'sequence')");
}

Rows everything(const std::string& path) {
    return read(path, "");
}

// Takes the rows by value and raises only the objects' version, say from 7 to 8; the roots stay as
// they are. The column is found by name, so its position in the table may change.
Rows nextVersion(Rows rows) {
    const auto version = std::find(rows.objectColumns.begin(), rows.objectColumns.end(), "version");
    if (version == rows.objectColumns.end()) fail("the objects table has no column version");
    for (Row& row : rows.objects) ++row[static_cast<size_t>(version - rows.objectColumns.begin())].integer;
    return rows;
}

// A table's insert, and its update setting every column but the key from the row.
struct File::Table {
    Statement insert, update;

    Table(sqlite3* db, const std::string& name, const std::vector<Column>& columns)
        : insert(db, insertSql(name, columns)), update(db, updateSql(name, columns)) {}

    // Numbers the parameters by position: three columns give "VALUES (?1, ?2, ?3)".
    static std::string insertSql(const std::string& name, const std::vector<Column>& columns) {
        std::string sql = "INSERT INTO " + name + " VALUES (";
        for (size_t c = 0; c < columns.size(); ++c) sql += (c ? ", ?" : "?") + std::to_string(c + 1);
        return sql + ")";
    }

    // Each parameter keeps its column's number wherever it lands in the text, so write() binds a
    // row the same way for insert and update. Columns ref (the key), class and version give "SET
    // class = ?2, version = ?3 WHERE ref = ?1".
    static std::string updateSql(const std::string& name, const std::vector<Column>& columns) {
        std::string set, key;
        for (size_t c = 0; c < columns.size(); ++c) {
            const std::string term = columns[c].name + " = ?" + std::to_string(c + 1);
            std::string& part = columns[c].key ? key : set;
            part += (part.empty() ? "" : columns[c].key ? " AND " : ", ") + term;
        }
        return "UPDATE " + name + " SET " + set + " WHERE " + key;
    }
};

// Members are destroyed in reverse order, so the statements are finalized before the connection
// closes; keep connection first.
struct File::State {
    Connection connection;
    std::vector<std::unique_ptr<Table>> tables;  // as kTables
    std::unique_ptr<Statement> begin, commit;

    State(const std::string& path, const std::string& like)
        : connection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        // The tables have to exist before columnsOf() can list them and before SQLite can prepare
        // statements on them.
        declare(like);
        for (const char* table : kTables)
            tables.push_back(std::make_unique<Table>(connection.get(), table, columnsOf(connection.get(), table)));
        // IMMEDIATE takes the write lock at BEGIN, so a lock held elsewhere shows up there and not
        // at the first row.
        begin = std::make_unique<Statement>(connection.get(), "BEGIN IMMEDIATE");
        commit = std::make_unique<Statement>(connection.get(), "COMMIT");
    }

    // The tables as the file at `like` declares them, and the settings the storage runs with.
    void declare(const std::string& like) {
        Connection model(like, SQLITE_OPEN_READONLY);
        std::string schema;
        for (const char* table : kTables) {
            Statement sql(model.get(), std::string("SELECT sql FROM sqlite_schema WHERE name = '") + table + "'");
            const std::vector<Row> rows = rowsOf(sql);
            if (rows.empty()) fail(like + " has no table " + table);
            schema += rows[0][0].bytes + ";";
        }
        // The settings come before the schema because the journal mode cannot change to WAL inside
        // a transaction. The copied CREATE TABLE text fails if the tables exist already, so path
        // must name a new or empty database.
        connection.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; " + schema);
    }
};

File::File(const std::string& path, const std::string& like) : state_(std::make_unique<State>(path, like)) {}

// Defined here, where State is complete; unique_ptr cannot delete it from the header, which only
// declares it.
File::~File() = default;

double File::write(const Rows& rows, bool update) {
    sqlite3* db = state_->connection.get();
    // In the order of kTables, and so of state_->tables: index t must mean the same table in both.
    const std::vector<Row>* parts[] = {&rows.objects, &rows.roots};
    const double seconds = timed([&] {
        if (sqlite3_step(state_->begin->get()) != SQLITE_DONE) fail(std::string("BEGIN: ") + sqlite3_errmsg(db));
        sqlite3_reset(state_->begin->get());
        for (size_t t = 0; t < state_->tables.size(); ++t) {
            Table& table = *state_->tables[t];
            sqlite3_stmt* statement = update ? table.update.get() : table.insert.get();
            for (const Row& row : *parts[t]) {
                for (size_t c = 0; c < row.size(); ++c) bindValue(statement, static_cast<int>(c + 1), row[c]);
                if (sqlite3_step(statement) != SQLITE_DONE) fail(std::string("floor write: ") + sqlite3_errmsg(db));
                // Readies the statement for the next row. The old bindings survive a reset, but
                // the next row binds over them before its step.
                sqlite3_reset(statement);
                // An UPDATE that matches nothing still ends with SQLITE_DONE; only the change
                // count shows that the key was absent.
                if (update && sqlite3_changes(db) != 1) fail("floor update: no row of that key");
            }
        }
        if (sqlite3_step(state_->commit->get()) != SQLITE_DONE) fail(std::string("COMMIT: ") + sqlite3_errmsg(db));
        sqlite3_reset(state_->commit->get());
    });
    return seconds;
}

// Uses bare handles so that open and read can be timed apart while the cleanup stays outside both.
// SQLite puts off much of its work on open: the schema is read at the first prepare, and so counts
// in readSeconds.
std::vector<OopType> firstRead(const std::string& path, OopType oop, double& openSeconds, double& readSeconds) {
    sqlite3* db = nullptr;
    openSeconds = timed([&] {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail("open " + path);
    });
    std::vector<OopType> description;
    sqlite3_stmt* statement = nullptr;
    Row row;
    readSeconds = timed([&] {
        if (sqlite3_prepare_v2(db, "SELECT * FROM objects WHERE ref = ?1", -1, &statement, nullptr) != SQLITE_OK)
            fail(std::string("floor read: ") + sqlite3_errmsg(db));
        sqlite3_bind_int64(statement, 1, oop);
        if (sqlite3_step(statement) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(statement); ++c) row.push_back(valueAt(statement, c));
    });
    // Untimed: the columns' meaning, for comparing the answer with the client library's.
    std::vector<std::string> names;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) names.push_back(sqlite3_column_name(statement, c));
    // Names and values have been copied by now, so the statement can go. A reference without a row
    // leaves row empty, and so the answer.
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    if (row.empty()) return description;
    auto column = [&](const char* name) -> const Value& {
        for (size_t c = 0; c < names.size(); ++c)
            if (names[c] == name) return row[c];
        fail(std::string("the objects table has no column ") + name);
    };
    description.push_back(static_cast<OopType>(column("class").integer));
    for (const char* part : {"named", "indexed"}) {
        const std::string& words = column(part).bytes;
        for (size_t at = 0; at + 4 <= words.size(); at += 4) {
            OopType word = 0;
            // The cast to uint8_t stops a char above 127 from being sign-extended into the higher
            // bytes. Bytes 0xA5, 0x04, 0, 0 give 165 + 4 * 256 = 1189.
            for (int b = 0; b < 4; ++b) word |= static_cast<OopType>(static_cast<uint8_t>(words[at + b])) << (8 * b);
            description.push_back(word);
        }
    }
    return description;
}

void copyQuiet(const std::string& from, const std::string& to) {
    {
        Connection file(from);
        // Moves the log into the main file and cuts it to nothing, as only the main file is
        // copied. The inner block closes this connection before the copy starts.
        file.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error) fail("copy " + from + " to " + to + ": " + error.message());
}

}  // namespace filebench::floor
