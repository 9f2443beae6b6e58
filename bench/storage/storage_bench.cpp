// The database file against its floor: SQLite writing and reading the same rows through its own
// C API, with the same settings (WAL, synchronous FULL), in a file of its own. Prints one table,
// per object, with a verdict per case (within kBound x the floor). Options: --quick (small files,
// few rounds: a smoke run), --no-verdict, --objects N (the large file's objects, 1,000,000).
// Exits 1 when a case misses its bound, 2 when the benchmark itself fails.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "storage/storage.h"

using namespace zafdb::storage;

namespace {

// Inclusive: a ratio of exactly 2.0 passes. The "OVER 2x" text in main spells this number out, so
// the two must change together.
constexpr double kBound = 2.0;
constexpr uint32_t kFirstSlot = 4096;
// Objects per commit, and the divisor that turns a batch's time into time per object. The name of
// the first row spells it out as 10,000.
constexpr int kBatch = 10000;

struct Settings {
    bool quick = false;
    bool verdict = true;
    uint32_t largeObjects = 1000000;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "storage bench: %s\n", what.c_str());
    std::exit(2);
}

// The code is dereferenced only on the failing branch; an ok status goes through without it being
// read.
void check(const Status& status, const char* what) {
    if (!status.ok())
        fail(std::string(what) + ": " + std::to_string(static_cast<int>(*status.code)) + " " + status.detail);
}

// The expected code is a parameter because success differs by call: SQLITE_OK for most,
// SQLITE_DONE for a finished write, SQLITE_ROW for a row found. The message is the connection's
// latest, so check before using db again.
void checkRc(sqlite3* db, int rc, int expected, const char* what) {
    if (rc != expected) fail(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Shifts the slot past two tag bits and sets them to 01: slot 4096 gives 16385. Slots must stay
// below 2^30, or their top bits are lost.
OopType ref(uint32_t slot) {
    return (slot << 2) | 1;
}

// A typical small object: two named slots, three indexed ones.
ObjectImage imageAt(uint32_t slot, int32_t value) {
    // The value goes into the first named slot with low bits 11: 5 becomes 23. The cast to
    // unsigned comes first, so a large value wraps instead of overflowing. Two named and three
    // indexed slots make every image 8 + 12 bytes, whatever the value.
    return {ref(slot), 1189, 0, {static_cast<OopType>(value) * 4u + 3u, 10}, {ref(slot), 38, 6}, {}};
}

double seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Everything inside `work` is counted, so callers prepare their inputs before the call. The steady
// clock is not moved by changes to the system time.
double timed(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return seconds(std::chrono::steady_clock::now() - start);
}

// Sorts its own copy and takes the middle; an even count gives the upper of the two middle values
// (index 2 of 4). Needs at least one value. The round counts in main are all odd.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class Folder {
public:
    Folder() {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp needs the six X at the end and overwrites them
        // in place, so afterwards `pattern` holds the real folder name.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tovizaf-storage-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) fail("mkdtemp");
        path_ = pattern;
    }
    ~Folder() {
        // The error_code overload reports instead of throwing, which a destructor must not do.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The floor's file: the same rows in a table of the same columns, the same settings.
sqlite3* floorFile(const std::string& path) {
    sqlite3* db = nullptr;
    checkRc(db, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK,
            "floor open");
    checkRc(db,
            sqlite3_exec(db,
                         "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                         "CREATE TABLE IF NOT EXISTS objects(ref INTEGER PRIMARY KEY, version INTEGER NOT NULL, "
                         "class INTEGER NOT NULL, format INTEGER NOT NULL, named BLOB, indexed BLOB, bytes BLOB)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK, "floor schema");
    return db;
}

// The floor's writes: one transaction of prepared inserts (or updates), the slots bound as they
// lie in memory (the hosts are little-endian).
void floorWrite(sqlite3* db, const std::vector<ObjectImage>& images, bool update, int64_t version) {
    sqlite3_stmt* statement = nullptr;
    // The numbered parameters let the same binds serve both texts, although the UPDATE uses ?1
    // last. Preparing happens here, so its cost is part of the timed write.
    checkRc(db,
            sqlite3_prepare_v2(db,
                               update ? "UPDATE objects SET version = ?2, class = ?3, format = ?4, named = ?5, "
                                        "indexed = ?6, bytes = ?7 WHERE ref = ?1"
                                      : "INSERT INTO objects VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                               -1, &statement, nullptr),
            SQLITE_OK, "floor prepare");
    // Takes the write lock at once, and puts all rows into one transaction, so that a batch is
    // synced by its commit and not row by row.
    checkRc(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK, "floor begin");
    // Gives the empty blob an address: binding a null pointer would store NULL instead of a blob
    // of length zero.
    static const uint8_t nothing = 0;
    for (const ObjectImage& image : images) {
        sqlite3_bind_int64(statement, 1, image.oop);
        sqlite3_bind_int64(statement, 2, version);
        sqlite3_bind_int64(statement, 3, image.cls);
        sqlite3_bind_int(statement, 4, image.format);
        // SQLITE_STATIC makes SQLite use the vector's memory without a copy, so `images` must stay
        // unchanged until the step is done. Slots are 4 bytes: two named ones bind 8 bytes.
        sqlite3_bind_blob(statement, 5, image.named.data(), static_cast<int>(image.named.size() * 4), SQLITE_STATIC);
        sqlite3_bind_blob(statement, 6, image.indexed.data(), static_cast<int>(image.indexed.size() * 4),
                          SQLITE_STATIC);
        sqlite3_bind_blob(statement, 7, &nothing, 0, SQLITE_STATIC);
        // An UPDATE that matches no row also ends in SQLITE_DONE, so the rows to change must have
        // been inserted before.
        checkRc(db, sqlite3_step(statement), SQLITE_DONE, "floor write");
        // A stepped statement refuses new binds until it is reset. The old bindings survive the
        // reset, but the next round replaces all seven.
        sqlite3_reset(statement);
    }
    checkRc(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, "floor commit");
    sqlite3_finalize(statement);
}

// The floor's read: one row by its key, its columns copied out.
size_t floorRead(sqlite3* db, OopType oop) {
    sqlite3_stmt* statement = nullptr;
    checkRc(db,
            sqlite3_prepare_v2(db, "SELECT version, class, format, named, indexed, bytes FROM objects WHERE ref = ?1",
                               -1, &statement, nullptr),
            SQLITE_OK, "floor prepare");
    sqlite3_bind_int64(statement, 1, oop);
    // A missing row gives SQLITE_DONE and so ends the benchmark here.
    checkRc(db, sqlite3_step(statement), SQLITE_ROW, "floor read");
    // The column pointers die with the statement, so the bytes are copied before the finalize. For
    // an imageAt row the answer is 8 + 12 = 20.
    std::vector<uint8_t> named(sqlite3_column_bytes(statement, 3)), indexed(sqlite3_column_bytes(statement, 4));
    std::memcpy(named.data(), sqlite3_column_blob(statement, 3), named.size());
    std::memcpy(indexed.data(), sqlite3_column_blob(statement, 4), indexed.size());
    sqlite3_finalize(statement);
    return named.size() + indexed.size();
}

std::vector<ObjectImage> newImages(uint32_t first, int count) {
    std::vector<ObjectImage> images;
    for (int i = 0; i < count; ++i) images.push_back(imageAt(first + i, i));
    return images;
}

struct Row {
    std::string name;
    double ours, floor;  // seconds per object
};

// A commit of 10,000 new objects into a new file.
Row newObjects(const Folder& folder, int rounds) {
    std::vector<double> ours, floor;
    for (int round = 0; round < rounds; ++round) {
        // A new path each round, so that every commit meets an empty file and not one grown by
        // earlier rounds.
        const std::string path = folder.file("new-" + std::to_string(round));
        FileHandle file;
        check(openFile(path, {kFirstSlot, 5000}, file), "open");
        uint32_t first = 0;
        check(reserveSlots(*file, kBatch, first), "reserve");
        CommitRequest request;
        // Built outside the timing. The images are moved into the request, so the floor makes its
        // own equal set below. The 0 stands where oneChanged passes the sequence of the previous
        // commit.
        for (ObjectImage& image : newImages(first, kBatch)) request.objects.push_back({std::move(image), 0});
        CommitResult result;
        ours.push_back(timed([&] { check(commit(*file, request, result), "commit"); }) / kBatch);
        sqlite3* db = floorFile(path + ".floor");
        const std::vector<ObjectImage> images = newImages(first, kBatch);
        floor.push_back(timed([&] { floorWrite(db, images, false, 1); }) / kBatch);
        // Closing the last connection checkpoints the WAL; that work stays outside the measured
        // time.
        sqlite3_close(db);
    }
    return {"commit of 10,000 new objects (per object)", median(ours), median(floor)};
}

// A commit of 1 changed object in a file of 10,000.
Row oneChanged(const Folder& folder, int rounds) {
    const std::string path = folder.file("changed");
    FileHandle file;
    check(openFile(path, {kFirstSlot, 5000}, file), "open");
    uint32_t first = 0;
    check(reserveSlots(*file, kBatch, first), "reserve");
    CommitRequest request;
    for (ObjectImage& image : newImages(first, kBatch)) request.objects.push_back({std::move(image), 0});
    CommitResult result;
    check(commit(*file, request, result), "commit");
    sqlite3* db = floorFile(path + ".floor");
    floorWrite(db, newImages(first, kBatch), false, 1);
    std::vector<double> ours, floor;
    // Each commit is given the sequence that the one before it returned, so this must be updated
    // after every round.
    uint64_t version = result.sequence;
    for (int round = 0; round < rounds; ++round) {
        // The same object each round, with a value that differs from the stored one: it starts
        // with 17, then gets 1, 2, 3 and so on.
        const ObjectImage changed = imageAt(first + 17, round + 1);
        ours.push_back(timed([&] { check(commit(*file, {{{changed, version}}, {}}, result), "commit"); }));
        version = result.sequence;
        // Runs after `version` is updated, so the floor's row carries the sequence just returned.
        // Both sides build their one-object input inside the timing.
        floor.push_back(timed([&] { floorWrite(db, {changed}, true, static_cast<int64_t>(version)); }));
    }
    sqlite3_close(db);
    return {"commit of 1 changed object", median(ours), median(floor)};
}

// The first read of an object from a file of many: opening reads none, the read finds its page.
std::vector<Row> firstReads(const Folder& folder, uint32_t objects, int rounds) {
    const std::string path = folder.file("large");
    uint32_t first = 0;
    {
        // This block keeps the writing handle apart from the rounds below, which open the path
        // anew.
        FileHandle file;
        check(openFile(path, {kFirstSlot, 5000}, file), "open");
        check(reserveSlots(*file, objects, first), "reserve");
        sqlite3* db = floorFile(path + ".floor");
        for (uint32_t done = 0; done < objects; done += kBatch) {
            // The last batch takes what is left: 25,000 objects are written as 10,000, 10,000 and
            // 5,000.
            const int count = static_cast<int>(std::min<uint32_t>(kBatch, objects - done));
            CommitRequest request;
            for (ObjectImage& image : newImages(first + done, count)) request.objects.push_back({std::move(image), 0});
            CommitResult result;
            check(commit(*file, request, result), "commit");
            floorWrite(db, newImages(first + done, count), false, 1);
        }
        sqlite3_close(db);
    }
    // A fixed seed repeats the same picks in each run with the same object count and first slot.
    std::mt19937 random(24);
    std::vector<double> oursOpen, floorOpen;
    for (int round = 0; round < rounds; ++round) {
        const OopType oop = ref(first + random() % objects);
        FileHandle file;
        std::optional<StoredObject> object;
        double opening = timed([&] { check(openFile(path, {kFirstSlot, 5000}, file), "open"); });
        double reading = timed([&] { check(readObject(*file, oop, object), "read"); });
        if (!object) fail("read: no object");
        oursOpen.push_back(opening + reading);
        sqlite3* db = nullptr;
        size_t size = 0;
        opening = timed([&] {
            // Without the CREATE flag a missing file is an error, not a new empty database.
            checkRc(db, sqlite3_open_v2((path + ".floor").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK,
                    "floor open");
        });
        reading = timed([&] { size = floorRead(db, oop); });
        if (size == 0) fail("floor read: nothing");
        floorOpen.push_back(opening + reading);
        sqlite3_close(db);
    }
    // The floor reads its schema at its first read, this module at its open: only the two
    // together compare.
    return {{"open + first read, file of " + std::to_string(objects), median(oursOpen), median(floorOpen)}};
}

// Options apply from left to right: "--objects 50000 --quick" ends with 20,000 objects, the
// reverse order with 50,000. An --objects without a number falls through to the unknown option.
Settings parsed(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--quick") {
            settings.quick = true;
            settings.largeObjects = 20000;
        } else if (option == "--no-verdict") {
            settings.verdict = false;
        } else if (option == "--objects" && i + 1 < argc) {
            settings.largeObjects = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            fail("unknown option " + option);
        }
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = parsed(argc, argv);
    Folder folder;
    // A braced list is evaluated in order, so the two cases run one after the other and do not
    // disturb each other's times.
    std::vector<Row> rows = {newObjects(folder, settings.quick ? 1 : 7), oneChanged(folder, settings.quick ? 5 : 101)};
    for (Row& row : firstReads(folder, settings.largeObjects, settings.quick ? 3 : 41)) rows.push_back(row);
    std::printf("%-48s %12s %12s %7s  %s\n", "case (median)", "file (us)", "floor (us)", "ratio", "verdict");
    bool within = true;
    for (const Row& row : rows) {
        const double ratio = row.ours / row.floor;
        const bool ok = ratio <= kBound;
        within = within && ok;
        std::printf("%-48s %12.2f %12.2f %7.2f  %s\n", row.name.c_str(), row.ours * 1e6, row.floor * 1e6, ratio,
                    settings.verdict ? (ok ? "ok" : "OVER 2x") : "-");
    }
    // With --no-verdict the ratios are still printed, but the exit code is 0 whatever they are.
    return settings.verdict && !within ? 1 : 0;
}
