// The embedded client library driven only through ZafRtlLoad and the table it publishes, as the
// bridge drives it, one line per step: start-up, sessions, values of every kind made and read
// back, execution with polling, an error and its continuation, byte and reference ranges,
// release and collection, changed objects. Built for Linux and for 32-bit Windows from this
// source, the two runs must print the same lines. A value that does not read back as it was
// made also prints a FAIL line and fails the program.
#include "client_steps.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

Run run;

namespace {
constexpr int kMostPolls = 100;
constexpr int kStillRunning = 1;  // ZafPollResult's answer while the execution runs
}  // namespace

void line(const char* format, ...) {
    va_list values;
    va_start(values, format);
    std::vprintf(format, values);
    va_end(values);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void check(bool ok, const std::string& what) {
    if (ok) return;
    ++run.failures;
    line("FAIL %s", what.c_str());
}

std::string oopList(const OopType* oops, int32_t count) {
    std::string out = "[";
    for (int32_t i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += std::to_string(oops[i]);
    }
    return out + "]";
}

std::string hexBytes(const void* bytes, int32_t count) {
    std::string out;
    char two[4];
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(two, sizeof two, "%02x", static_cast<const unsigned char*>(bytes)[i]);
        out += two;
    }
    return out;
}

// The error the last operation left, if any, as one line.
void pollError() {
    ZafErrorRecord error{};
    if (!run.zaf->ZafPollError(&error)) return;
    line("  error %" PRId32 " category %" PRIu32 " context %" PRIu32 " fatal %" PRIu32 " args %s '%s'", error.number,
         error.category, error.context, error.fatal, oopList(error.args, error.argCount).c_str(), error.message);
}

// An execution's result once ready, with every poll's answer.
OopType pollResult() {
    OopType* result = nullptr;
    int answer = kStillRunning;
    for (int polls = 0; polls < kMostPolls && answer == kStillRunning; ++polls) {
        answer = run.zaf->ZafPollResult(&result);
        line("  ZafPollResult = %d", answer);
    }
    pollError();
    const OopType oop = answer == ZAF_RESULT_READY && result ? *result : kNil;
    line("  result %" PRIu32, oop);
    return oop;
}

OopType execute(const char* source) {
    line("ZafStartExecuteText('%s')", source);
    run.zaf->ZafStartExecuteText(source, kNil);
    pollError();
    return pollResult();
}

ZafObjInfo describe(OopType oop) {
    ZafObjInfo info{};
    unsigned char preload[32] = {};
    int32_t count = 0;
    const int found = run.zaf->ZafFetchObjInfo(oop, 1, sizeof preload, &info, preload, &count);
    line("  ZafFetchObjInfo(%" PRIu32 ") = %d: named %" PRId32 " class %" PRIu32 " size %" PRId32
         " bits %04x preloaded %s",
         oop, found, info.namedSize, info.objClass, info.objSize, static_cast<unsigned>(info.bits),
         hexBytes(preload, count).c_str());
    pollError();
    return info;
}

int main() {
    runStartUp();
    runValues();
    runExecution();
    runRanges();
    runLifetime();
    runDatabaseFile();
    line("client steps done, %d failures", run.failures);
    return run.failures ? 1 : 0;
}
