// A server name as the path of a file: the name comes in Java's modified UTF-8 (a NUL as C0 80,
// a character beyond U+FFFF as its two surrogates of three bytes each), the file system takes
// UTF-8, and SQLite takes the path as a path whatever it looks like.
#include "file_state.h"

namespace zafdb::storage {

namespace {

constexpr unsigned char kSurrogateLead = 0xED;

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0u) == 0x80u;
}

// The UTF-16 surrogate whose three bytes start at i, or 0.
unsigned surrogateAt(const std::string& name, size_t i) {
    if (i + 2 >= name.size() || static_cast<unsigned char>(name[i]) != kSurrogateLead) return 0;
    const auto second = static_cast<unsigned char>(name[i + 1]), third = static_cast<unsigned char>(name[i + 2]);
    if (second < 0xA0 || second > 0xBF || !isContinuation(third)) return 0;
    return 0xD000u | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
}

void putCodePoint(unsigned code, std::string& out) {
    out += static_cast<char>(0xF0u | (code >> 18));
    out += static_cast<char>(0x80u | ((code >> 12) & 0x3Fu));
    out += static_cast<char>(0x80u | ((code >> 6) & 0x3Fu));
    out += static_cast<char>(0x80u | (code & 0x3Fu));
}

bool endsInSeparator(const std::string& path) {
#ifdef _WIN32
    return path.back() == '/' || path.back() == '\\';
#else
    return path.back() == '/';
#endif
}

Status refused(const std::string& name, const char* why) {
    return Status::failure(ErrorCode::kFileCannotOpen, name + ": " + why);
}

}  // namespace

Status pathOfName(const std::string& name, std::string& path) {
    path.clear();
    path.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        if (lead == 0xC0 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) == 0x80)
            return refused(name, "a path cannot hold a NUL character");
        if (const unsigned high = surrogateAt(name, i)) {
            const unsigned low = surrogateAt(name, i + 3);
            if (high >= 0xDC00 || low < 0xDC00)
                return refused(name, "a path cannot hold half of a character (a lone surrogate)");
            putCodePoint(0x10000u + ((high - 0xD800u) << 10) + (low - 0xDC00u), path);
            i += 6;
            continue;
        }
        // Anything else is the same in UTF-8 (a name in UTF-8 already passes unchanged).
        path += name[i++];
    }
    if (path.empty()) return Status::failure(ErrorCode::kFileCannotOpen, "no path given");
    if (endsInSeparator(path)) return refused(name, "the path names a folder (it ends with a separator)");
    return Status::success();
}

std::string sqliteName(const std::string& path) {
    // A SQLite built to take URIs reads a name that starts so as one; the same file by another
    // name is no URI.
    return path.rfind("file:", 0) == 0 ? "./" + path : path;
}

}  // namespace zafdb::storage
