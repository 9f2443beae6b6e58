// Helpers of the contents and lifetime tests: objects made in the store itself, reports that
// name them, arrays of reports, and the client library's pending error.
#ifndef TOVIZAF_TEST_CONTENTS_SUPPORT_H
#define TOVIZAF_TEST_CONTENTS_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../../zafclient/src/values.h"
#include "harness.h"

namespace contents_support {

// Value types of reports.
constexpr jbyte VT_NONE = -1, VT_NIL = 0, VT_BOOLEAN = 1, VT_CHARACTER = 2, VT_INTEGER = 3, VT_STRING = 7;

// One signature for the six get and put natives: the array is a byte[] or an Object[].
using RangeCall = jint (*)(jint session, jobject target, jlong startIndex, jint count, jobject array, jobject exc);

#define TOVIZAF_RANGE_CALL(native, ArrayType)                                                       \
    [](jint s, jobject t, jlong i, jint n, jobject a, jobject e) {                                  \
        return harness::callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1##native, s, t, i, n, \
                                   static_cast<ArrayType>(a), e);                                   \
    }

// Started, logged in, and with a debug level of choice.
inline jint startSession(jint debugLevel = 0, jint bufSize = 1024) {
    harness::initialize(debugLevel, bufSize, 64);
    return harness::login();
}

inline zafdb::Session& session() {
    return *zafdb::currentSession();
}

// An Array with these elements, or an instance of a class with named slots.
inline OopType newArray(const std::vector<OopType>& elements) {
    return zafdb::newArray(elements);
}
inline OopType newCalendar() {
    return zafdb::newInstance(zafdb::kCalendarClass);
}
inline OopType newString(const std::string& text) {
    return zafdb::newString(text);
}

inline std::vector<OopType> indexed(OopType oop) {
    return zafdb::lookup(oop)->oops;
}
inline std::vector<OopType> named(OopType oop) {
    return zafdb::lookup(oop)->named;
}
inline std::string bytesOf(OopType oop) {
    const std::vector<uint8_t>& bytes = zafdb::lookup(oop)->bytes;
    return std::string(bytes.begin(), bytes.end());
}

// A report that names an object by its reference.
inline jobject referenceReport(OopType oop) {
    jobject report = harness::newReport();
    harness::setByteField(report, "objType", 0);
    harness::setLongField(report, "oop", static_cast<jlong>(oop));
    return report;
}

// A report that carries a value (objType -1).
inline jobject valueReport(jbyte valueType, jlong valueLong = 0, const char* valueString = nullptr) {
    jobject report = harness::newReport();
    harness::setByteField(report, "objType", -1);
    harness::setByteField(report, "valueType", valueType);
    harness::setLongField(report, "valueLong", valueLong);
    if (valueString) harness::setStringField(report, "valueString", valueString);
    return report;
}

inline jobjectArray reportArray(const std::vector<jobject>& reports) {
    jobjectArray array = harness::newObjects(static_cast<jsize>(reports.size()));
    for (size_t i = 0; i < reports.size(); ++i)
        harness::jni()->SetObjectArrayElement(array, static_cast<jsize>(i), reports[i]);
    return array;
}

inline jobjectArray freshReports(jsize count) {
    std::vector<jobject> reports;
    for (jsize i = 0; i < count; ++i) reports.push_back(harness::newReport());
    return reportArray(reports);
}

inline jobject reportAt(jobjectArray array, jsize index) {
    return harness::jni()->GetObjectArrayElement(array, index);
}

// The pending error of the client library, taken: number and message; {0, ""} for none.
inline std::pair<int, std::string> takeClientError() {
    ZafErrorRecord record{};
    if (!harness::original().ZafPollError(&record)) return {0, ""};
    return {record.number, record.message};
}

// Names parameterised cases by their `name` member.
struct CaseName {
    template <typename T>
    std::string operator()(const testing::TestParamInfo<T>& param) const {
        return param.param.name;
    }
};

inline std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace contents_support

#endif  // TOVIZAF_TEST_CONTENTS_SUPPORT_H
