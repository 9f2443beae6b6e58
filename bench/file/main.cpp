// The database file as a client uses it, against SQLite's own C API doing the same writes and
// reads in one transaction with the same settings (WAL, synchronous FULL): a commit of 10,000
// new objects (per object), a commit of 1 changed object, and a login with the first read of an
// object from a file of 1,000,000 (each in a fresh process, as a service that starts finds it).
// Prints one table with a verdict per case (within kBound x the floor). Options: --quick (small
// files, few rounds: a smoke run), --no-verdict, --only PREFIX (the cases whose names start so),
// --objects N (the large file's objects), --cache DIR (where the large file is kept).
// Exits 1 when a case misses its bound, 2 when the benchmark itself fails.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "file_bench.h"

#ifndef TOVIZAF_FILE_BENCH_CACHE
#define TOVIZAF_FILE_BENCH_CACHE "file-bench-cache"
#endif

using namespace filebench;

namespace {

constexpr double kBound = 2.0;
constexpr int kBatch = 10000;
constexpr uint32_t kLargeObjects = 1000000;
constexpr uint32_t kQuickLargeObjects = 20000;
constexpr const char* kNewObjects = "commit of 10,000 new objects (per object)";
constexpr const char* kOneChanged = "commit of 1 changed object";

struct Settings {
    bool quick = false;
    bool verdict = true;
    std::string only;
    uint32_t largeObjects = kLargeObjects;
    std::string cache = TOVIZAF_FILE_BENCH_CACHE;
    std::string self;
};

// One case: each side's median per unit, the median of the rounds' ratios, and a note.
struct Row {
    std::string name;
    double ours = 0, floor = 0, ratio = 0;
    std::string note;
};

// Rounds of a case taken in pairs, ours and the floor's.
struct Pairs {
    std::vector<double> ours, floor, ratios;
    void add(double oursSeconds, double floorSeconds) {
        ours.push_back(oursSeconds);
        floor.push_back(floorSeconds);
        ratios.push_back(oursSeconds / floorSeconds);
    }
    Row row(const std::string& name, double units, std::string note = {}) const {
        return {name, median(ours) / units, median(floor) / units, median(ratios), std::move(note)};
    }
};

// A session's holder of `count` new leaves under a root; answers the leaves.
std::vector<OopType> makeLeaves(int count, const std::string& root, OopType& holder) {
    std::vector<OopType> leaves;
    for (int i = 0; i < count; ++i) leaves.push_back(client::newArray(leafElements(i)));
    holder = client::newArray(leaves);
    client::setRoot(root, holder);
    return leaves;
}

bool holds(const floor::Rows& rows, OopType oop) {
    for (const floor::Row& row : rows.objects)
        if (!row.empty() && row[0].integer == oop) return true;
    return false;
}

// The commit wrote every leaf and the holder.
void checkWritten(const floor::Rows& rows, const std::vector<OopType>& leaves, OopType holder) {
    if (!holds(rows, holder)) fail("the commit did not write its holder");
    for (OopType leaf : leaves)
        if (!holds(rows, leaf)) fail("the commit did not write the new object " + std::to_string(leaf));
}

// A new session on the file finds what was committed.
void checkReopened(const std::string& path, const std::string& root, OopType leaf, int32_t number) {
    client::login(path);
    if (client::execute("(Globals at: #" + root + ") size") != client::smallInteger(kBatch))
        fail(path + ": the committed holder does not hold " + std::to_string(kBatch) + " objects");
    if (client::describe(leaf) != leafDescription(number)) fail(path + ": a committed object reads otherwise");
    client::logout();
}

// In every other round the floor goes first, writing the rows of the round before (the same
// layout and sizes, other keys or versions), so that what one side leaves the disk to do falls
// on both alike.
bool floorFirst(int round) {
    return round % 2 != 0;
}

Row newObjects(const Folder& folder, int rounds) {
    Pairs pairs;
    floor::Rows before;
    std::string like;                                // a file of the client library's, whose tables the floor's copy
    for (int round = -1; round < rounds; ++round) {  // round -1 warms up
        const std::string path = folder.file("new-" + std::to_string(round + 1) + ".zaf");
        double floorSeconds = 0;
        const bool first = round >= 0 && floorFirst(round);
        if (first) floorSeconds = floor::File(path + ".floor", like).write(before, false);
        client::login(path);
        OopType holder = 0;
        const std::vector<OopType> leaves = makeLeaves(kBatch, "benchRows", holder);
        const double ours = timed(client::commit);
        client::logout();
        floor::Rows rows = floor::lastCommit(path);
        checkWritten(rows, leaves, holder);
        if (round == -1) checkReopened(path, "benchRows", leaves[17], 17);
        if (!first) floorSeconds = floor::File(path + ".floor", path).write(rows, false);
        if (round >= 0) pairs.add(ours, floorSeconds);
        before = std::move(rows);
        like = path;
    }
    return pairs.row(kNewObjects, kBatch);
}

Row oneChanged(const Folder& folder, int rounds) {
    const std::string path = folder.file("changed.zaf");
    client::login(path);
    OopType holder = 0;
    const std::vector<OopType> leaves = makeLeaves(kBatch, "benchRows", holder);
    client::commit();
    floor::File floorFile(path + ".floor", path);
    floorFile.write(floor::everything(path), false);
    Pairs pairs;
    floor::Rows before;
    const int warmup = 5;
    for (int round = -warmup; round < rounds; ++round) {
        const OopType leaf = leaves[static_cast<size_t>(round + warmup) * 17 % leaves.size()];
        client::store(leaf, 1, client::smallInteger(kBatch + round + warmup));
        const bool first = round > -warmup && floorFirst(round);
        double floorSeconds = 0;
        if (first) floorSeconds = floorFile.write(floor::nextVersion(before), true);
        const double ours = timed(client::commit);
        floor::Rows rows = floor::lastCommit(path);
        if (rows.objects.size() != 1 || !holds(rows, leaf) || !rows.roots.empty())
            fail("a commit of 1 changed object wrote " + std::to_string(rows.size()) + " rows");
        if (!first) floorSeconds = floorFile.write(rows, true);
        if (round >= 0) pairs.add(ours, floorSeconds);
        before = std::move(rows);
    }
    client::logout();
    return pairs.row(kOneChanged, 1);
}

// A child's answer: two times, then an object's description.
struct ChildAnswer {
    double first = 0, second = 0;
    std::vector<OopType> description;
};

ChildAnswer askChild(const Settings& settings, const std::vector<std::string>& arguments) {
    std::string printed;
    if (runChild(settings.self, arguments, printed) != 0) fail(arguments[0] + " failed");
    std::istringstream in(printed);
    ChildAnswer answer;
    in >> answer.first >> answer.second;
    for (OopType word; in >> word;) answer.description.push_back(word);
    if (answer.first <= 0 || answer.second <= 0) fail(arguments[0] + " printed '" + printed + "'");
    return answer;
}

// 1000000 as "1,000,000".
std::string number(uint32_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string firstReadName(const Settings& settings) {
    return "login + first read, file of " + number(settings.largeObjects);
}

Row firstRead(const Settings& settings, const Folder& folder, int rounds) {
    const std::string where = settings.quick ? folder.file("large") : settings.cache;
    const LargeFile file = largeFile(where, settings.largeObjects, settings.self);
    std::mt19937 random(24);
    Pairs pairs;
    std::vector<double> login, read, open, floorRead;
    for (int round = -1; round < rounds; ++round) {
        const uint32_t leaf = random() % settings.largeObjects;
        const std::string oop = std::to_string(file.leaves[leaf]);
        ChildAnswer ours, theFloor;
        // Each side goes first in every other round.
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (round % 2 == 0))
                ours = askChild(settings, {"--first-read", file.path, oop});
            else
                theFloor = askChild(settings, {"--floor-first-read", file.floorPath, oop});
        }
        if (ours.description != leafDescription(static_cast<int32_t>(leaf)))
            fail("the first read of " + oop + " answered otherwise than the object made");
        if (theFloor.description != ours.description) fail("the floor read " + oop + " otherwise");
        if (round < 0) continue;
        pairs.add(ours.first + ours.second, theFloor.first + theFloor.second);
        login.push_back(ours.first);
        read.push_back(ours.second);
        open.push_back(theFloor.first);
        floorRead.push_back(theFloor.second);
    }
    char note[160];
    std::snprintf(note, sizeof note, "login %.1f + read %.1f us; floor: open %.1f + first read %.1f us",
                  median(login) * 1e6, median(read) * 1e6, median(open) * 1e6, median(floorRead) * 1e6);
    return pairs.row(firstReadName(settings), 1, note);
}

// The children: a fresh process each, its start untimed.
int oursFirstRead(const std::string& path, OopType oop) {
    client::start();
    std::vector<OopType> description;
    const double login = timed([&] { client::login(path); });
    const double read = timed([&] { description = client::describe(oop); });
    std::printf("%.9f %.9f", login, read);
    for (OopType word : description) std::printf(" %u", static_cast<unsigned>(word));
    std::printf("\n");
    client::logout();
    return 0;
}

int floorFirstRead(const std::string& path, OopType oop) {
    double open = 0, read = 0;
    const std::vector<OopType> description = floor::firstRead(path, oop, open, read);
    std::printf("%.9f %.9f", open, read);
    for (OopType word : description) std::printf(" %u", static_cast<unsigned>(word));
    std::printf("\n");
    return 0;
}

// A whole number of 1 to most, as an argument gives it.
uint32_t whole(const char* text, unsigned long long most) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (!*text || *end || value == 0 || value > most)
        fail(std::string("not a number of 1 to ") + std::to_string(most) + ": " + text);
    return static_cast<uint32_t>(value);
}

uint32_t count(const char* text) {
    return whole(text, 100000000);
}

OopType reference(const char* text) {
    return whole(text, UINT32_MAX);
}

// The child modes, when argv names one; -1 otherwise.
int childMode(int argc, char** argv) {
    if (argc != 4) return -1;
    const std::string mode = argv[1];
    if (mode == "--first-read") return oursFirstRead(argv[2], reference(argv[3]));
    if (mode == "--floor-first-read") return floorFirstRead(argv[2], reference(argv[3]));
    if (mode == "--build-large") return buildLarge(argv[2], count(argv[3]));
    if (mode == "--check-large") return checkLarge(argv[2], count(argv[3]));
    return -1;
}

Settings parsed(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--quick") {
            settings.quick = true;
            settings.largeObjects = kQuickLargeObjects;
        } else if (option == "--no-verdict") {
            settings.verdict = false;
        } else if (option == "--only" && i + 1 < argc) {
            settings.only = argv[++i];
        } else if (option == "--objects" && i + 1 < argc) {
            settings.largeObjects = count(argv[++i]);
        } else if (option == "--cache" && i + 1 < argc) {
            settings.cache = argv[++i];
        } else {
            fail("unknown option " + option);
        }
    }
    settings.self = std::filesystem::read_symlink("/proc/self/exe").string();
    return settings;
}

bool wanted(const Settings& settings, const std::string& name) {
    return name.compare(0, settings.only.size(), settings.only) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = childMode(argc, argv); status >= 0) return status;
    const Settings settings = parsed(argc, argv);
    Folder folder;
    client::start();
    std::vector<Row> rows;
    if (wanted(settings, kNewObjects)) rows.push_back(newObjects(folder, settings.quick ? 1 : 7));
    if (wanted(settings, kOneChanged)) rows.push_back(oneChanged(folder, settings.quick ? 5 : 101));
    if (wanted(settings, firstReadName(settings))) rows.push_back(firstRead(settings, folder, settings.quick ? 3 : 41));
    if (rows.empty()) return 0;  // --only named none of these
    std::printf("%-52s %12s %12s %7s %6s  %s\n", "database file (median)", "client (us)", "floor (us)", "ratio",
                "bound", "verdict");
    bool within = true;
    for (const Row& row : rows) {
        const bool ok = row.ratio <= kBound;
        within = within && ok;
        std::printf("%-52s %12.2f %12.2f %7.2f %6.2f  %s\n", row.name.c_str(), row.ours * 1e6, row.floor * 1e6,
                    row.ratio, kBound, settings.verdict ? (ok ? "ok" : "MISS") : "-");
        if (!row.note.empty()) std::printf("    (%s)\n", row.note.c_str());
    }
    std::printf(
        "(client: the embedded client library through its table, on a file; floor: SQLite's C API writing "
        "and reading the same rows; ratio: the median of the rounds' ratios)\n");
    return settings.verdict && !within ? 1 : 0;
}
