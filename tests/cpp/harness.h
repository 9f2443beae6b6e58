// Test harness: one embedded JVM per test process, started with -Xcheck:jni, and helpers to
// call the natives with a real JNIEnv, build Java records and capture the trace.
#ifndef TOVIZAF_TEST_HARNESS_H
#define TOVIZAF_TEST_HARNESS_H

#include <jni.h>

#include <string>
#include <vector>

#include "bridge.h"
#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "zafstandin.h"

namespace harness {

// Classpath for the JVM of this process; call before the first jni() to replace the default.
void useClassPath(const std::string& classPath);
void useJvmOption(const std::string& option);  // before the first jni()
JNIEnv* jni();
JavaVM* vm();
jclass interfaceClass();

// What the last callNative left pending in Java: the exception's class name, or "".
extern std::string lastThrown;

// Runs one native in a local frame of its own, as the JVM would, then checks that it left no
// pinned string and no held exception behind; a thrown exception is recorded and cleared.
void beginNativeCall();
jint endNativeCall(jint result);
template <typename F, typename... A>
jint callNative(F native, A... args) {
    beginNativeCall();
    return endNativeCall(native(jni(), interfaceClass(), args...));
}

// Java records and values.
jobject newException();
jobject newReport();
jobject newRecord(const char* className);
jstring jstr(const char* text);
jstring jstrUtf16(const std::u16string& text);
jlongArray newLongs(jsize length);
jobjectArray newObjects(jsize length);

int intField(jobject object, const char* name);
jlong longField(jobject object, const char* name);
bool boolField(jobject object, const char* name);
jbyte byteField(jobject object, const char* name);
double doubleField(jobject object, const char* name);
std::string stringField(jobject object, const char* name);  // "<null>" for null
std::vector<jlong> longsField(jobject object, const char* name);
std::vector<jbyte> bytesField(jobject object, const char* name);
bool isNullField(jobject object, const char* name);
void setIntField(jobject object, const char* name, jint value);
void setLongField(jobject object, const char* name, jlong value);
void setByteField(jobject object, const char* name, jbyte value);
void setBoolField(jobject object, const char* name, bool value);
void setDoubleField(jobject object, const char* name, double value);
void setStringField(jobject object, const char* name, const char* value);
std::vector<jlong> longs(jlongArray array);

// The exception record's contents in one comparable value.
struct ExceptionRecord {
    int number;
    std::string message;
    jlong category;
    jlong context;
    bool fatal;
    int argCount;
    std::vector<jlong> args;
    bool operator==(const ExceptionRecord&) const = default;
};
ExceptionRecord readException(jobject exc);
ExceptionRecord genericError(const std::string& message);  // number 2318, nil category and context

// Start-up and login with the embedded client library's defaults.
jint initialize(jint debugLevel = 0, jint bufSize = 1024, jint preloadSize = 64, jobject exc = nullptr);
jint login(jobject exc = nullptr);
// A login of the default account to that server: "local" is the database in memory, a path a
// database file.
jint loginTo(const char* server, jobject exc = nullptr);

// Captures everything written to standard output (the trace, and any JVM warning) between
// construction and lines().
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    std::vector<std::string> lines();  // stops the capture; the last line may lack "\n"
    std::string text();

private:
    void stop();
    int savedFd_ = -1;
    std::string path_;
    std::string captured_;
    bool stopped_ = false;
};

// Records the calls of the client library that the natives make, as the embedded library
// describes them (zafstandin.h), one line each, between construction and lines(). The
// tests' own calls through table() and original() are not among them.
class CallLog {
public:
    CallLog();
    ~CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;
    std::vector<std::string> lines();  // stops the log

private:
    void stop();
    std::vector<std::string> lines_;
    bool stopped_ = false;
};

// The trace lines an error block writes for a generic error with this text, for comparisons.
std::vector<std::string> genericErrorLines(const std::string& text);
std::vector<std::string> errorBlockLines(int number, const std::string& message, long category, long context, int fatal,
                                         const std::vector<long>& args);

// The stand-in's operation table (wrap entries to record what the bridge passes).
ZafRtlFuncs& table();
const ZafRtlFuncs& original();

}  // namespace harness

#endif  // TOVIZAF_TEST_HARNESS_H
