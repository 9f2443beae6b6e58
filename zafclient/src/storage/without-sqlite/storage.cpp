// The storage of a build without SQLite: no file can be opened, with an error that says why.
#include "../storage.h"

namespace zafdb::storage {

// Implements the storage interface without any file access: opening a file fails with an error
// that names its path, and the reads, writes and snapshot calls fail with kFilesUnavailable
// through unavailable(). Because openFile leaves its handle empty, no FileState is ever created
// here. The type is still a complete struct, so the deleter behind the handle has something to
// delete.
struct FileState {};

void FileStateCloser::operator()(FileState* state) const noexcept {
    delete state;
}

namespace {

Status unavailable() {
    return Status::failure(ErrorCode::kFilesUnavailable, "this client library was built without SQLite");
}

}  // namespace

Status openFile(const std::string& path, const OpenOptions&, FileHandle& out) {
    // Whatever the handle held is let go first, so after a failed open the caller cannot go on
    // using an earlier file through it.
    out.reset();
    return Status::failure(ErrorCode::kFilesUnavailable, path + ": this client library was built without SQLite");
}

void tryLocksOnce(FileState&) {}

uint32_t firstSlot(const FileState&) {
    return 0;
}

bool readOnly(const FileState&) {
    // Fits the write side, where commit and internSymbol can only fail.
    return true;
}

bool moved(FileState&) {
    return false;
}

Status stillThere(FileState&) {
    return unavailable();
}

Status readObject(FileState&, OopType, std::optional<StoredObject>& out) {
    out.reset();
    return unavailable();
}

Status readRoot(FileState&, const std::string&, std::optional<StoredRoot>& out) {
    out.reset();
    return unavailable();
}

Status readRoots(FileState&, std::vector<StoredRoot>& out) {
    out.clear();
    return unavailable();
}

Status reserveSlots(FileState&, uint32_t, uint32_t&) {
    return unavailable();
}

Status findSymbol(FileState&, const std::string&, OopType& out) {
    out = 0;
    return unavailable();
}

Status internSymbol(FileState&, const std::string&, const ObjectImage&, OopType& out) {
    out = 0;
    return unavailable();
}

Status commit(FileState&, const CommitRequest&, CommitResult& out) {
    out = CommitResult{};
    return unavailable();
}

Status changesSince(FileState&, uint64_t, Changes& out) {
    out = Changes{};
    return unavailable();
}

Status beginSnapshot(FileState&, uint64_t&) {
    return unavailable();
}

Status endSnapshot(FileState&) {
    return unavailable();
}

}  // namespace zafdb::storage
