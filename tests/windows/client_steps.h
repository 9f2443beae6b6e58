// What the parts of client_steps share: the run's state record and the line writers.
#ifndef TOVIZAF_CLIENT_STEPS_H
#define TOVIZAF_CLIENT_STEPS_H

#include <string>

#include "zafrtl.h"

#if defined(__MINGW32__)
#define STEPS_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define STEPS_PRINTF(f, a) __attribute__((format(printf, f, a)))
#endif

constexpr OopType kNil = 10;

// The run's one state record.
struct Run {
    const ZafRtlFuncs* zaf;
    int failures;
};
extern Run run;

// One line of output, flushed.
void line(const char* format, ...) STEPS_PRINTF(1, 2);
// A FAIL line, counted, unless ok.
void check(bool ok, const std::string& what);
std::string oopList(const OopType* oops, int32_t count);
std::string hexBytes(const void* bytes, int32_t count);
// The error the last operation left, if any, as one line.
void pollError();
// Polls until the result is ready, one line per poll; answers it (nil after an error).
OopType pollResult();
// Executes a text with polling; answers its result (nil after an error).
OopType execute(const char* source);
// ZafFetchObjInfo of a reference, as one line.
ZafObjInfo describe(OopType oop);

// The parts, in the order they run.
void runStartUp();
void runValues();
void runExecution();
void runRanges();
void runLifetime();
void runDatabaseFile();

#endif  // TOVIZAF_CLIENT_STEPS_H
