// The Java records of every test, built and read one way: reports that name a reference or
// carry a value and their codes, a whole report read back as one comparable value, a started
// session, and the pieces expected traces are put together from.
#ifndef TOVIZAF_TEST_RECORDS_H
#define TOVIZAF_TEST_RECORDS_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "store.h"

namespace records {

using namespace store;

// ToviZafReport.valueType
constexpr jbyte VT_NONE = -1, VT_NIL = 0, VT_BOOLEAN = 1, VT_CHARACTER = 2, VT_INTEGER = 3, VT_DOUBLE = 4, VT_BYTES = 5,
                VT_OOPS = 6, VT_STRING = 7, VT_DBSTRING = 8, VT_CALENDAR = 9;

// The session the first login opens.
constexpr jint kSession = 1;

// Start-up with these sizes and debug level, then a login; the trace of both is not kept.
struct Start {
    jint debugLevel = 0;
    jint bufSize = 1024;
    jint preloadSize = 64;
    const char* server = "local";
};

inline jint startSession(const Start& start = {}) {
    harness::TraceCapture quiet;
    EXPECT_EQ(harness::initialize(start.debugLevel, start.bufSize, start.preloadSize), 32);
    const jint session = harness::loginTo(start.server);
    EXPECT_GT(session, 0);
    quiet.text();
    return session;
}

// A report that names a reference.
inline jobject referenceReport(OopType oop, jbyte objType = 0) {
    jobject report = harness::newReport();
    harness::setByteField(report, "objType", objType);
    harness::setLongField(report, "oop", static_cast<jlong>(oop));
    return report;
}

// The value fields a report may carry towards the database (objType -1).
struct Value {
    Value(jbyte type, jlong longValue = 0, jint int1 = 0, jint int2 = 0, double doubleValue = 0,
          std::optional<std::u16string> text = std::nullopt)
        : valueType(type),
          valueLong(longValue),
          valueInt1(int1),
          valueInt2(int2),
          valueDouble(doubleValue),
          valueString(std::move(text)) {}
    jbyte valueType;
    jlong valueLong;
    jint valueInt1;
    jint valueInt2;
    double valueDouble;
    std::optional<std::u16string> valueString;  // set as a Java string when present
};

// A value that is a text alone: a String's or a DoubleByteString's.
inline Value textValue(jbyte valueType, std::u16string text) {
    return Value(valueType, 0, 0, 0, 0, std::move(text));
}

inline jobject valueReport(const Value& value) {
    using namespace harness;
    jobject report = newReport();
    setByteField(report, "objType", -1);
    setByteField(report, "valueType", value.valueType);
    setLongField(report, "valueLong", value.valueLong);
    setIntField(report, "valueInt1", value.valueInt1);
    setIntField(report, "valueInt2", value.valueInt2);
    setDoubleField(report, "valueDouble", value.valueDouble);
    if (value.valueString) {
        jstring text = jstrUtf16(*value.valueString);
        jclass cls = jni()->GetObjectClass(report);
        jni()->SetObjectField(report, jni()->GetFieldID(cls, "valueString", "Ljava/lang/String;"), text);
        jni()->DeleteLocalRef(cls);
        jni()->DeleteLocalRef(text);
    }
    return report;
}

// An Object[] of reports, as a client builds one.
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

// Every field that the conversions may write, read back at once.
struct Description {
    jlong oop = 0, classOop = 0, classHistoryOop = 0;
    jbyte objType = 0;
    jint namedSize = 0;
    jlong indexedSize = 0;
    bool isCollection = false, isString = false, isDBString = false;
    jbyte valueType = 0;
    jint valueInt1 = 0, valueInt2 = 0;
    jlong valueLong = 0;
    double valueDouble = 0;
    std::vector<jbyte> valueBytes;  // empty for null too: nullBytes and nullLongs tell them apart
    std::vector<jlong> valueLongs;
    bool nullBytes = true, nullLongs = true;
    bool operator==(const Description&) const = default;
};

inline Description describe(jobject report) {
    using namespace harness;
    return {longField(report, "oop"),          longField(report, "classOop"),      longField(report, "classHistoryOop"),
            byteField(report, "objType"),      intField(report, "namedSize"),      longField(report, "indexedSize"),
            boolField(report, "isCollection"), boolField(report, "isString"),      boolField(report, "isDBString"),
            byteField(report, "valueType"),    intField(report, "valueInt1"),      intField(report, "valueInt2"),
            longField(report, "valueLong"),    doubleField(report, "valueDouble"), bytesField(report, "valueBytes"),
            longsField(report, "valueLongs"),  isNullField(report, "valueBytes"),  isNullField(report, "valueLongs")};
}

inline std::ostream& operator<<(std::ostream& out, const Description& d) {
    out << "{oop " << d.oop << ", class " << d.classOop << ", history " << d.classHistoryOop << ", objType "
        << int(d.objType) << ", named " << d.namedSize << ", indexed " << d.indexedSize << ", collection "
        << d.isCollection << ", string " << d.isString << ", dbstring " << d.isDBString << ", valueType "
        << int(d.valueType) << ", int1 " << d.valueInt1 << ", int2 " << d.valueInt2 << ", long " << d.valueLong
        << ", double " << d.valueDouble << ", bytes";
    if (d.nullBytes) out << " null";
    for (jbyte b : d.valueBytes) out << ' ' << int(b);
    out << ", longs";
    if (d.nullLongs) out << " null";
    for (jlong l : d.valueLongs) out << ' ' << l;
    return out << '}';
}

// A text's bytes as a report's valueBytes holds them.
inline std::vector<jbyte> jbytesOf(const std::string& text) {
    return std::vector<jbyte>(text.begin(), text.end());
}

// Expected traces and logs are put together from parts.
inline std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Debug lines: each text behind "[DEBUGC] ".
inline std::vector<std::string> debug(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back("[DEBUGC] " + line);
    return out;
}

// Expected call logs: the error poll that finds nothing pending, and the calls every native
// with a session begins with (its session made current, then that poll).
inline const std::string kNoError = "ZafPollError() = 0";
inline std::vector<std::string> entryCalls(jint session = kSession) {
    return {"ZafSelectSession(" + std::to_string(session) + ")", kNoError};
}

}  // namespace records

#endif  // TOVIZAF_TEST_RECORDS_H
