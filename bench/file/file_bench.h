// The database file as a client uses it, against its floor: the client library's own path (a
// session logged in to a file, objects made through the table of operations, "System commit")
// beside SQLite's C API writing and reading the same rows in one transaction, with the same
// settings. What the parts of the benchmark share.
#ifndef TOVIZAF_BENCH_FILE_BENCH_H
#define TOVIZAF_BENCH_FILE_BENCH_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zafrtl.h"

namespace filebench {

// Prints "file bench: <what>" on standard error and exits 2: the benchmark itself failed.
[[noreturn]] void fail(const std::string& what);

template <typename Work>
double timed(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values);

// A folder of its own under $TMPDIR (or /tmp), removed with everything in it at the end.
class Folder {
public:
    Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// ---- The client library, reached through the table ZafRtlLoad publishes, as a client does.

namespace client {

constexpr OopType kNil = 10;
constexpr OopType kTrue = 38;
constexpr OopType kArrayClass = 1189;

inline OopType smallInteger(int32_t value) {
    return (static_cast<OopType>(value) << 2) + 3;
}

// Loads and starts the library once in the process.
void start();
// A session on the database file at path; any pending error fails the benchmark.
void login(const std::string& path);
void logout();
// Evaluates source to its end: its result.
OopType execute(const std::string& source);
// "System commit", which must answer true.
void commit();
// A new Array holding the elements, kept for the client.
OopType newArray(const std::vector<OopType>& elements);
// Gives up references newArray kept.
void release(const std::vector<OopType>& oops);
// Stores value at index (from 1) of array.
void store(OopType array, int32_t index, OopType value);
// Globals at: #name put: value, sent as a message.
void setRoot(const std::string& name, OopType value);
// An object's class and its references, named then indexed, as ZafFetchObjInfo delivers them.
std::vector<OopType> describe(OopType oop);

}  // namespace client

// The benchmark's typical small object: an Array of three, its number, nil and true.
std::vector<OopType> leafElements(int32_t number);
// What describe() answers for that leaf: its class, then the elements.
std::vector<OopType> leafDescription(int32_t number);

// ---- SQLite's own C API, the floor.

namespace floor {

// One column of a row, as SQLite holds it.
struct Value {
    int type = 0;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    int64_t integer = 0;
    double real = 0;
    std::string bytes;
};
using Row = std::vector<Value>;

// The rows of the objects and of the roots tables, and the names of the objects' columns.
struct Rows {
    std::vector<Row> objects, roots;
    std::vector<std::string> objectColumns;
    size_t size() const { return objects.size() + roots.size(); }
};

// The same rows written anew: their version one more, so that SQLite must write them (a row
// rewritten with what it holds costs it nothing).
Rows nextVersion(Rows rows);

// What the last commit wrote into the file at path (every row of its sequence), read through
// SQLite itself, or every row the file holds.
Rows lastCommit(const std::string& path);
Rows everything(const std::string& path);

// A file of the floor's: the objects and roots tables as the file at `like` declares them, in
// WAL with synchronous FULL, the statements prepared before any write is timed.
class File {
public:
    File(const std::string& path, const std::string& like);
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();
    // Writes the rows in one transaction, inserted or, with update, replacing the rows of their
    // keys (each must hold one); answers the seconds from BEGIN to the end of COMMIT.
    double write(const Rows& rows, bool update);

private:
    struct Table;
    struct State;
    std::unique_ptr<State> state_;
};

// A committed object's class and references (named, then indexed), as the objects table
// of the file at path holds it: a fresh connection's first read. Answers the seconds of the open
// and of the read; empty when no row holds the reference.
std::vector<OopType> firstRead(const std::string& path, OopType oop, double& openSeconds, double& readSeconds);

// Copies a file that no connection writes: its log emptied into it first.
void copyQuiet(const std::string& from, const std::string& to);

}  // namespace floor

// ---- The large file: built once through the client library, kept in a cache folder.

struct LargeFile {
    std::string path;             // the client library's file
    std::string floorPath;        // a copy of it, byte for byte, for the floor
    std::vector<OopType> leaves;  // the references of its objects, leaf number i at i
};

// The file of `objects` leaves under folder, made when missing or not as this benchmark makes
// it (by a child process, so that no connection stays open on it).
LargeFile largeFile(const std::string& folder, uint32_t objects, const std::string& self);
// The child's part: makes the file, its leaves committed in batches, and writes their references.
int buildLarge(const std::string& path, uint32_t objects);
// The child that checks a cached file: exits 0 when it holds what it should.
int checkLarge(const std::string& path, uint32_t objects);

// Runs this program again with arguments, its standard error the benchmark's: answers its exit
// status and what it printed.
int runChild(const std::string& self, const std::vector<std::string>& arguments, std::string& printed);

}  // namespace filebench

#endif  // TOVIZAF_BENCH_FILE_BENCH_H
