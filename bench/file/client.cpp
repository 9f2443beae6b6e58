// The client library's side: every call through the table it publishes, as a client makes it,
// every answer checked, any pending error a failure of the benchmark.
#include <cstring>

#include "file_bench.h"

namespace filebench::client {

namespace {

// The table pointer is read afresh on each call, so start() must have run ZafRtlLoad before
// anything else here is used.
ZafRtlFuncs& zaf() {
    return *rtlPrivZafRtlFuncs;
}

// Fails with the pending error, if there is one.
void checkNoError(const std::string& what) {
    ZafErrorRecord error{};
    // strnlen bounds the read, so a message that fills its whole array without a terminator is
    // still copied correctly.
    if (zaf().ZafPollError(&error))
        fail(what + ": error " + std::to_string(error.number) + ": " +
             std::string(error.message, strnlen(error.message, sizeof error.message)));
}

// Turns a started call into a synchronous one by polling without a pause until the result is
// ready. The pending error is checked before the null result, so a failure is reported in the
// library's words and not just as "no result".
OopType finish(const std::string& what) {
    OopType* result = nullptr;
    while (zaf().ZafPollResult(&result) != ZAF_RESULT_READY) {
    }
    checkNoError(what);
    if (!result) fail(what + ": no result");
    return *result;
}

OopType symbol(const std::string& name) {
    return execute("#" + name);
}

}  // namespace

void start() {
    char reason[256] = {};
    if (!ZafRtlLoad(1, nullptr, reason, sizeof reason)) fail(std::string("ZafRtlLoad: ") + reason);
    zaf().ZafInitAppName("tovizaf-file-bench", 0);
    if (!zaf().ZafInit()) fail("ZafInit failed");
    checkNoError("ZafInit");
}

void login(const std::string& path) {
    zaf().ZafSetNet(path.c_str(), nullptr, nullptr, nullptr);
    const int session = zaf().ZafLogin("zafuser", "zafpass");
    checkNoError("ZafLogin(" + path + ")");
    if (session <= 0) fail("ZafLogin(" + path + ") answered " + std::to_string(session));
}

void logout() {
    zaf().ZafEndSession();
    checkNoError("ZafEndSession");
}

OopType execute(const std::string& source) {
    zaf().ZafStartExecuteText(source.c_str(), kNil);
    return finish(source);
}

void commit() {
    // execute() already fails on a pending error; the comparison catches a commit that raises none
    // but answers something other than true.
    const OopType answer = execute("System commit");
    if (answer != kTrue) fail("System commit answered " + std::to_string(answer));
}

OopType newArray(const std::vector<OopType>& elements) {
    const OopType array = zaf().ZafNewObject(kArrayClass);
    // The reference is kept before the elements are written, and stays kept until release() is
    // given it. One check at the end covers all the calls.
    zaf().ZafKeepOops(&array, 1);
    if (!elements.empty()) zaf().ZafWriteOops(array, 1, elements.data(), static_cast<int32_t>(elements.size()));
    checkNoError("a new Array");
    return array;
}

void release(const std::vector<OopType>& oops) {
    zaf().ZafReleaseOops(oops.data(), static_cast<int32_t>(oops.size()));
    checkNoError("ZafReleaseOops");
}

void store(OopType array, int32_t index, OopType value) {
    zaf().ZafWriteOops(array, index, &value, 1);
    checkNoError("ZafWriteOops");
}

void setRoot(const std::string& name, OopType value) {
    const OopType globals = execute("Globals");
    // The value is passed as a reference, not spelled into source text. symbol() runs its own
    // evaluation to the end, so it comes before the perform is started.
    const OopType args[] = {symbol(name), value};
    zaf().ZafStartPerform(globals, "at:put:", args, 2);
    if (finish("Globals at: #" + name + " put:") != value) fail("Globals at:put: answered another value");
}

std::vector<OopType> describe(OopType oop) {
    ZafObjInfo info{};
    uint8_t preload[256] = {};
    int32_t count = 0;
    if (!zaf().ZafFetchObjInfo(oop, 1, sizeof preload, &info, preload, &count)) checkNoError("ZafFetchObjInfo");
    checkNoError("ZafFetchObjInfo");
    std::vector<OopType> description = {info.objClass};
    for (int32_t at = 0; at + 4 <= count; at += 4) {
        OopType word = 0;
        // Words are put together lowest byte first: bytes 71, 0, 0, 0 give 71, which is
        // smallInteger(17). Up to 64 references fit in the 256 bytes.
        for (int b = 0; b < 4; ++b) word |= static_cast<OopType>(preload[at + b]) << (8 * b);
        description.push_back(word);
    }
    return description;
}

}  // namespace filebench::client

namespace filebench {

// For number 17 this is {71, 10, 38}, as 17 * 4 + 3 = 71; leafDescription(17) puts the class 1189
// in front.
std::vector<OopType> leafElements(int32_t number) {
    return {client::smallInteger(number), client::kNil, client::kTrue};
}

std::vector<OopType> leafDescription(int32_t number) {
    std::vector<OopType> description = {client::kArrayClass};
    for (OopType element : leafElements(number)) description.push_back(element);
    return description;
}

}  // namespace filebench
