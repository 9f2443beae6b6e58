// The large file: a million small objects committed through the client library in batches,
// made once and kept in a cache folder (it takes a while), with a byte copy for the floor and
// the references of its objects. A stamp written last says the three are whole; a file the
// library no longer opens, or that lost its objects, is made again.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "file_bench.h"

namespace filebench {

namespace {

// Changes when the benchmark makes its large file otherwise: cached files of before are made again.
constexpr const char* kLayout = "leaves of Array of 3, pages of 10000, version 1";
// Leaves per holder and per commit. kLayout spells this number out, so change both together or old
// cached files will still match their stamp.
constexpr uint32_t kPage = 10000;
constexpr const char* kRoot = "benchLarge";
constexpr const char* kCountRoot = "benchLargeCount";

// A file that cannot be opened reads as empty, so a missing stamp or reference list simply fails
// the comparison that follows.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeWhole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails only at that point is still seen by the
    // test below.
    out.close();
    if (!out) fail("cannot write " + path);
}

// Expects the raw words buildLarge() wrote, in this machine's byte order. Any size other than one
// word per object answers an empty list, which callers take as unusable.
std::vector<OopType> readRefs(const std::string& path, uint32_t objects) {
    const std::string bytes = readWhole(path);
    if (bytes.size() != size_t{objects} * sizeof(OopType)) return {};
    std::vector<OopType> refs(objects);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(refs.data()));
    return refs;
}

// Holds the cache's lock while one benchmark checks or makes the file.
class CacheLock {
public:
    // flock waits until another holder lets go. O_CLOEXEC keeps the descriptor out of the programs
    // runChild() starts, so none of them can prolong the lock.
    explicit CacheLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) fail("cannot lock " + path);
    }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;
    ~CacheLock() { close(fd_); }

private:
    int fd_;
};

void removeFile(const std::string& path) {
    std::error_code ignored;
    // SQLite's side files go too: a log left behind must not meet a new database of the same name.
    // Missing files are no error.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
}

}  // namespace

int buildLarge(const std::string& path, uint32_t objects) {
    client::start();
    client::login(path);
    // Rounds up: 25,000 objects need 3 pages, the last one covering 20,000 to 24,999.
    const uint32_t pages = (objects + kPage - 1) / kPage;
    const OopType top = client::newArray(std::vector<OopType>(pages, client::kNil));
    // Rooted before the first commit, so each page stored into top is reachable from Globals when
    // it is committed.
    client::setRoot(kRoot, top);
    client::setRoot(kCountRoot, client::smallInteger(static_cast<int32_t>(objects)));
    std::vector<OopType> all;
    all.reserve(objects);
    for (uint32_t page = 0; page < pages; ++page) {
        std::vector<OopType> leaves;
        for (uint32_t i = page * kPage; i < std::min(objects, (page + 1) * kPage); ++i)
            leaves.push_back(client::newArray(leafElements(static_cast<int32_t>(i))));
        const OopType holder = client::newArray(leaves);
        client::store(top, static_cast<int32_t>(page + 1), holder);
        client::commit();
        // Released only after the commit, when the leaves are reachable through top. This keeps
        // the client's references to about one page at a time.
        client::release(leaves);
        client::release({holder});
        // Appended in creation order, so leaf number i has its reference at index i, as LargeFile
        // promises.
        all.insert(all.end(), leaves.begin(), leaves.end());
    }
    client::logout();
    writeWhole(path + ".refs", std::string(reinterpret_cast<const char*>(all.data()), all.size() * sizeof(OopType)));
    return 0;
}

// Compares the count stored under kCountRoot with the one asked for. A library error leaves
// through fail() with status 2, which largeFile() treats like the 1: the file is made again.
int checkLarge(const std::string& path, uint32_t objects) {
    client::start();
    client::login(path);
    const bool whole = client::execute(std::string("Globals at: #") + kCountRoot) ==
                       client::smallInteger(static_cast<int32_t>(objects));
    client::logout();
    return whole ? 0 : 1;
}

LargeFile largeFile(const std::string& folder, uint32_t objects, const std::string& self) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) fail("cannot make " + folder + ": " + error.message());
    const std::string base = folder + "/large-" + std::to_string(objects);
    LargeFile file{base + ".zaf", base + ".floor", {}};
    const std::string stamp = base + ".stamp", refs = file.path + ".refs";
    const std::string wanted = std::string(kLayout) + ", " + std::to_string(objects) + " objects\n";
    // Taken before the stamp is read and held until return, so a second benchmark waits and then
    // finds the finished file.
    CacheLock lock(base + ".lock");
    std::string printed;
    if (readWhole(stamp) == wanted && std::filesystem::exists(file.floorPath)) {
        file.leaves = readRefs(refs, objects);
        if (!file.leaves.empty() && runChild(self, {"--check-large", file.path, std::to_string(objects)}, printed) == 0)
            return file;
        std::fprintf(stderr, "(the cached %s is not as this benchmark makes it: made again)\n", file.path.c_str());
    }
    // The stamp goes first, so a build interrupted after this point leaves none that vouches for
    // half-made files.
    std::filesystem::remove(stamp, error);
    removeFile(file.path);
    removeFile(file.floorPath);
    std::fprintf(stderr, "(making %s: %u objects, once)\n", file.path.c_str(), objects);
    const double seconds = timed([&] {
        if (runChild(self, {"--build-large", file.path, std::to_string(objects)}, printed) != 0)
            fail("making " + file.path + " failed");
    });
    std::fprintf(stderr, "(made in %.1f s)\n", seconds);
    floor::copyQuiet(file.path, file.floorPath);
    file.leaves = readRefs(refs, objects);
    if (file.leaves.empty()) fail(refs + " does not hold " + std::to_string(objects) + " references");
    writeWhole(stamp, wanted);
    return file;
}

// The argument pointers refer to the caller's strings, which outlive the call. Output is read to
// its end before waiting, since a child blocked on a full pipe would never exit.
int runChild(const std::string& self, const std::vector<std::string>& arguments, std::string& printed) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) fail("pipe");
    std::vector<char*> argv = {const_cast<char*>(self.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        // dup2 clears close-on-exec on the new descriptor, so standard output survives execv while
        // both original pipe ends close.
        dup2(out[1], STDOUT_FILENO);
        execv(self.c_str(), argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and stdio buffers inherited
        // from the parent.
        _exit(127);
    }
    // While the parent held its own write end open, the read loop would never see the end of the
    // output.
    close(out[1]);
    printed.clear();
    char buffer[4096];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) printed.append(buffer, static_cast<size_t>(got));
    close(out[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child) fail("waitpid");
    // A child killed by a signal answers 128 plus its number, so signal 9 gives 137 and cannot
    // pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace filebench
