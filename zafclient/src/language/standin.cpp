// The execution engine's part of the stand-in's control surface.
#include <cstring>

#include "methods.h"

// Gives C callers an object's printed text and whether the session roots it; text is cut to fit
// size with its terminator, while the full length returned shows a caller what was lost.
extern "C" ZAFRTL_API int zafStandInPrintString(OopType oop, char* text, int size) {
    std::string printed = zafdb::printString(oop);
    if (text && size > 0) {
        size_t room = std::min(printed.size(), static_cast<size_t>(size - 1));
        std::memcpy(text, printed.data(), room);
        text[room] = '\0';
    }
    return static_cast<int>(printed.size());
}

extern "C" ZAFRTL_API int zafStandInIsRoot(OopType oop) {
    zafdb::Session* session = zafdb::currentSession();
    return session && session->roots.count(oop) ? 1 : 0;
}
