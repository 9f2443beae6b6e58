// Helpers of the tests of the database file (zafclient/src/storage): a folder of the test's own,
// answers as comparable text, object images, a counter, and processes of the test's own.
#ifndef TOVIZAF_TEST_STORAGE_SUPPORT_H
#define TOVIZAF_TEST_STORAGE_SUPPORT_H

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "storage/storage.h"

namespace zafdb::storage {

// Images and roots as text in a failure's message.
inline void PrintTo(const ObjectImage& image, std::ostream* out) {
    *out << "object " << image.oop << " class " << image.cls << " format " << int{image.format} << " named";
    for (OopType slot : image.named) *out << " " << slot;
    *out << " indexed";
    for (OopType slot : image.indexed) *out << " " << slot;
    *out << " bytes " << image.bytes.size();
}
inline void PrintTo(const StoredRoot& root, std::ostream* out) {
    *out << "root '" << root.name << "' " << root.value << " version " << root.version;
}

}  // namespace zafdb::storage

namespace storage_support {

using namespace zafdb::storage;

// The slots below are the fixed objects', which no file holds.
constexpr uint32_t kFirstSlot = 4096;

inline OopType ref(uint32_t slot) {
    return (slot << 2) | 1;
}
inline OopType intOop(int32_t value) {
    return static_cast<OopType>(value) * 4u + 3u;
}
inline int32_t intValue(OopType oop) {
    return static_cast<int32_t>(oop) >> 2;
}

// An answer as one line: "ok", or the number, the catalogue's text and the detail.
inline std::string shown(const Status& status) {
    if (status.ok()) return "ok";
    return std::to_string(static_cast<int>(*status.code)) + " " + zafdb::errorText(*status.code) + ": " + status.detail;
}

// A folder made for the test (mktemp), removed with what it holds.
class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tovizaf-storage-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A small tmpfs mounted on a folder of the test's own; mounted() is false where it cannot be.
class SmallDisk {
public:
    explicit SmallDisk(const char* size) {
        const std::string options = std::string("size=") + size;
        mounted_ = !folder_.path().empty() && mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (mounted_) umount2(folder_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    std::string file(const std::string& name) const { return folder_.file(name); }
    bool makeReadOnly() const {
        return mount(nullptr, folder_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    TempFolder folder_;
    bool mounted_ = false;
    std::string reason_;
};

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline Status openAt(const std::string& path, FileHandle& file, int busyTimeoutMs = 5000) {
    return openFile(path, OpenOptions{kFirstSlot, busyTimeoutMs}, file);
}

// A counter: one named slot holding a small integer.
inline ObjectImage counterImage(OopType oop, int32_t value) {
    ObjectImage image;
    image.oop = oop;
    image.cls = 1045;
    image.named = {intOop(value)};
    return image;
}

// Opens a new file at path, reserves slots and commits the one object make makes of the first
// of them (first answers it); the file stays open. Call it inside ASSERT_NO_FATAL_FAILURE.
inline void openWithObject(const std::string& path, FileHandle& file, uint32_t slots,
                           const std::function<ObjectImage(uint32_t slot)>& make, uint32_t& first) {
    ASSERT_EQ(shown(openAt(path, file)), "ok");
    ASSERT_EQ(shown(reserveSlots(*file, slots, first)), "ok");
    CommitResult result;
    ASSERT_EQ(shown(commit(*file, {{{make(first), kNeverCommitted}}, {}}, result)), "ok");
}

// A counter of 7 in the first slot of a new file.
inline ObjectImage counterOfSeven(uint32_t slot) {
    return counterImage(ref(slot), 7);
}

// Reads the counter and commits it one higher, based on the version read.
inline Status incrementOnce(FileState& file, OopType counter) {
    std::optional<StoredObject> read;
    Status status = readObject(file, counter, read);
    if (!status.ok()) return status;
    if (!read) return Status::failure(zafdb::ErrorCode::kNoSuchObject, "no counter");
    CommitResult result;
    return commit(file, {{{counterImage(counter, intValue(read->image.named.at(0)) + 1), read->version}}, {}}, result);
}

// The counter's value in a file, -1 when it cannot be read.
inline int32_t counterValue(const std::string& path, OopType counter) {
    FileHandle file;
    std::optional<StoredObject> read;
    if (!openAt(path, file).ok() || !readObject(*file, counter, read).ok() || !read) return -1;
    return intValue(read->image.named.at(0));
}

// A process of the test's own running work; its exit status is work's answer (0 for success).
inline pid_t forked(const std::function<int()>& work) {
    const pid_t pid = fork();
    if (pid == 0) _exit(work());
    return pid;
}

inline int exitStatus(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace storage_support

#endif  // TOVIZAF_TEST_STORAGE_SUPPORT_H
