/*
 * Starts one JVM on demand and drives JNI native functions in it as a Java caller would. A native
 * call is bracketed: a local frame is pushed and a table that counts references is laid over the
 * JNI functions, the native runs, then the table is put back, the count is judged, a pending
 * exception is reduced to its class name and the frame is popped. Around this sit helpers that
 * build Java records, reach their fields by name, and collect standard output or the client
 * library's calls. The JVM, its environment and the counters are globals, so the code belongs to
 * one thread, and the class path and options count only if set before the JVM starts.
 */
#include "harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace harness {

namespace {

// Read once, when the JVM is created; a change after that has no effect.
std::string gClassPath = TOVIZAF_TEST_CLASSPATH;
std::vector<std::string> gExtraOptions;
JavaVM* gVm = nullptr;
// Non-null once the JVM runs, which is what jni() tests. A JNIEnv is valid only on the thread it
// was made for, so the thread that first calls jni() must make the later calls too.
JNIEnv* gEnv = nullptr;
// A global reference, because a local one would die with the frame it was made in.
jclass gInterface = nullptr;

// Looks the field up on the object's runtime class, anew at each call. A failed lookup leaves a
// Java error pending, which is cleared because few JNI calls are legal while one is; the test is
// marked failed but goes on.
jfieldID fieldId(jobject object, const char* name, const char* signature) {
    JNIEnv* e = jni();
    jclass cls = e->GetObjectClass(object);
    jfieldID id = e->GetFieldID(cls, name, signature);
    e->DeleteLocalRef(cls);
    if (!id) {
        e->ExceptionClear();
        ADD_FAILURE() << "no field " << name << " " << signature;
    }
    return id;
}

}  // namespace

std::string lastThrown;

void useClassPath(const std::string& classPath) {
    gClassPath = classPath;
}
void useJvmOption(const std::string& option) {
    gExtraOptions.push_back(option);
}

// Creates the JVM on the first call and answers the same environment afterwards. A failed start
// aborts the whole process rather than one test.
JNIEnv* jni() {
    if (gEnv) return gEnv;
    std::string classPathOption = "-Djava.class.path=" + gClassPath;
    // The options hold bare pointers into classPathOption and gExtraOptions, so those strings must
    // stay unchanged until the JVM has been created. With -Xcheck:jni the JVM reports misuse of
    // JNI in its output, where TraceCapture looks for it.
    std::vector<JavaVMOption> options = {{const_cast<char*>("-Xcheck:jni"), nullptr},
                                         {const_cast<char*>(classPathOption.c_str()), nullptr},
                                         {const_cast<char*>("-Xrs"), nullptr}};
    for (std::string& option : gExtraOptions) options.push_back({option.data(), nullptr});
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    // An option the JVM does not know makes the start fail instead of being skipped, so a mistyped
    // one ends in the abort below.
    args.ignoreUnrecognized = JNI_FALSE;
    if (JNI_CreateJavaVM(&gVm, reinterpret_cast<void**>(&gEnv), &args) != JNI_OK) {
        std::fprintf(stderr, "cannot start the JVM\n");
        std::abort();
    }
    // Tests build many records outside the natives' own frames; only a native's frame is
    // held to what it may use.
    if (gEnv->EnsureLocalCapacity(1 << 16) != JNI_OK) std::abort();
    return gEnv;
}

// The jni() call comes first because gVm is null until the JVM has been started.
JavaVM* vm() {
    jni();
    return gVm;
}

// Looks the class up once and keeps it for the process. The first callNative may do this while
// references are being counted; the local reference is deleted at once, so the count ends where it
// began.
jclass interfaceClass() {
    if (!gInterface) {
        jclass local = jni()->FindClass("com/tesmar/tovizaf/ToviZafInterface");
        if (!local) std::abort();
        gInterface = static_cast<jclass>(jni()->NewGlobalRef(local));
        jni()->DeleteLocalRef(local);
    }
    return gInterface;
}

namespace {

// Local references made and deleted while a native runs, counted by a JNI function table laid
// over whatever table the test installed (a failure-injecting one included). A native may hold
// the 16 the VM guarantees, or as many as it has made room for with EnsureLocalCapacity (the
// pins make room for a full table): -Xcheck:jni lets a frame go 32 past its room unwarned.
const JNINativeInterface_* gCountedTable = nullptr;  // the table the counting one goes on to
// Static storage, since the JNIEnv points into this table for as long as counting is on.
JNINativeInterface_ gCountingTable;
constexpr long kGuaranteedRefs = 16;
// References made minus references deleted since counting began. Those made before the call, such
// as its arguments, are not in it.
long gLiveRefs = 0;
long gRoom = kGuaranteedRefs;
// The largest number of live references beyond the room, kept at zero or above: 18 live with room
// for 16 gives 2.
long gWorstExcess = 0;
// Set while a counted function runs: Java code it runs (a class loaded by FindClass) makes
// JNI calls of its own in frames of its own, which are not the native's.
bool gInsideJni = false;

// Calls the counted table's function, counting the reference it makes.
template <typename F, typename... A>
auto counted(F function, JNIEnv* e, A... args) {
    if (gInsideJni) return (gCountedTable->*function)(e, args...);
    gInsideJni = true;
    auto made = (gCountedTable->*function)(e, args...);
    gInsideJni = false;
    // Null means that no reference was made: the call failed, or there was simply nothing to
    // answer, as with ExceptionOccurred when nothing is pending.
    if (!made) return made;
    ++gLiveRefs;
    // The peak is taken at each creation, because a later DeleteLocalRef would hide it.
    gWorstExcess = std::max(gWorstExcess, gLiveRefs - gRoom);
    return made;
}

// Copies the current table and replaces entries that make or delete local references or make room
// for them. An entry not replaced here keeps the copied function, and what it makes is not
// counted. The counters restart, so each call is judged by itself.
void installLocalRefCounting() {
    gCountedTable = jni()->functions;
    gCountingTable = *gCountedTable;
    gLiveRefs = 0;
    gRoom = kGuaranteedRefs;
    gWorstExcess = 0;
    JNINativeInterface_& t = gCountingTable;
    // Room is what is live plus what is asked for, and it never shrinks: with 5 live, asking for
    // 20 gives 25, while asking for 8 would give 13 and leaves the guaranteed 16.
    t.EnsureLocalCapacity = [](JNIEnv* e, jint capacity) {
        const jint answer = gCountedTable->EnsureLocalCapacity(e, capacity);
        if (answer == JNI_OK && !gInsideJni) gRoom = std::max(gRoom, gLiveRefs + capacity);
        return answer;
    };
    // Deleting null is a legal call that does nothing, so it must not lower the count.
    t.DeleteLocalRef = [](JNIEnv* e, jobject ref) {
        if (ref && !gInsideJni) --gLiveRefs;
        gCountedTable->DeleteLocalRef(e, ref);
    };
    using T = JNINativeInterface_;
    // The member pointer names a slot, which counted() looks up in the table underneath at the
    // time of the call. The lambdas capture nothing, since only then do they convert to the plain
    // function pointers the table holds.
    t.NewLocalRef = [](JNIEnv* e, jobject r) { return counted(&T::NewLocalRef, e, r); };
    t.FindClass = [](JNIEnv* e, const char* name) { return counted(&T::FindClass, e, name); };
    t.GetObjectClass = [](JNIEnv* e, jobject o) { return counted(&T::GetObjectClass, e, o); };
    t.GetSuperclass = [](JNIEnv* e, jclass c) { return counted(&T::GetSuperclass, e, c); };
    t.ExceptionOccurred = [](JNIEnv* e) { return counted(&T::ExceptionOccurred, e); };
    t.GetObjectField = [](JNIEnv* e, jobject o, jfieldID f) { return counted(&T::GetObjectField, e, o, f); };
    t.GetObjectArrayElement = [](JNIEnv* e, jobjectArray a, jsize i) {
        return counted(&T::GetObjectArrayElement, e, a, i);
    };
    t.NewStringUTF = [](JNIEnv* e, const char* text) { return counted(&T::NewStringUTF, e, text); };
    t.NewString = [](JNIEnv* e, const jchar* units, jsize n) { return counted(&T::NewString, e, units, n); };
    t.NewObjectArray = [](JNIEnv* e, jsize n, jclass c, jobject init) {
        return counted(&T::NewObjectArray, e, n, c, init);
    };
    t.NewByteArray = [](JNIEnv* e, jsize n) { return counted(&T::NewByteArray, e, n); };
    t.NewIntArray = [](JNIEnv* e, jsize n) { return counted(&T::NewIntArray, e, n); };
    t.NewLongArray = [](JNIEnv* e, jsize n) { return counted(&T::NewLongArray, e, n); };
    // Swapped in last, when the table is complete: from here on calls through this JNIEnv go
    // through it.
    jni()->functions = &gCountingTable;
}

// Gives the test's own table back; answers by how many references the native held too many.
long removeLocalRefCounting() {
    jni()->functions = gCountedTable;
    return gWorstExcess;
}

}  // namespace

// Clearing lastThrown first makes an empty string mean that this call threw nothing. The frame is
// pushed before counting starts, so the push is no part of the count. endNativeCall must follow to
// undo both.
void beginNativeCall() {
    lastThrown.clear();
    if (jni()->PushLocalFrame(16) != JNI_OK) std::abort();
    installLocalRefCounting();
}

// Takes down what beginNativeCall set up, in reverse order, and hands the native's result through
// so that callNative can answer it.
jint endNativeCall(jint result) {
    // Counting ends before the JNI calls below, so the references they make are not charged to the
    // native.
    EXPECT_LE(removeLocalRefCounting(), 0) << "the native held more local references than it made room for";
    JNIEnv* e = jni();
    jthrowable thrown = e->ExceptionOccurred();
    if (thrown) {
        // Cleared before anything else, because the lookups and the method call below are not
        // allowed while an exception is pending.
        e->ExceptionClear();
        jclass cls = e->GetObjectClass(thrown);
        jclass classClass = e->FindClass("java/lang/Class");
        // Class.getName answers the name with dots, as in java.lang.String, not with the slashes
        // that FindClass takes.
        jmethodID getName = e->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
        auto name = static_cast<jstring>(e->CallObjectMethod(cls, getName));
        if (e->ExceptionCheck()) std::abort();
        const char* chars = e->GetStringUTFChars(name, nullptr);
        lastThrown = chars;
        e->ReleaseStringUTFChars(name, chars);
    }
    // Frees what the native left behind along with the references made here; lastThrown is a copy
    // and outlives them.
    e->PopLocalFrame(nullptr);
    EXPECT_EQ(bridgeState.pinned.pinnedCount, 0) << "a pinned string outlived the call";
    EXPECT_EQ(bridgeState.heldException, nullptr) << "a held exception outlived the call";
    return result;
}

// Takes the class name with slashes and runs the constructor without arguments. The answer is a
// local reference in the caller's current frame and ends with that frame.
jobject newRecord(const char* className) {
    JNIEnv* e = jni();
    jclass cls = e->FindClass(className);
    if (!cls) std::abort();
    jmethodID constructor = e->GetMethodID(cls, "<init>", "()V");
    jobject object = e->NewObject(cls, constructor);
    e->DeleteLocalRef(cls);
    return object;
}

jobject newException() {
    return newRecord("com/tesmar/tovizaf/ToviZafException");
}
jobject newReport() {
    return newRecord("com/tesmar/tovizaf/ToviZafReport");
}
jstring jstr(const char* text) {
    return jni()->NewStringUTF(text);
}
// The length is passed explicitly, so zero units and unpaired surrogates within the text reach
// Java unchanged.
jstring jstrUtf16(const std::u16string& text) {
    return jni()->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
}
jlongArray newLongs(jsize length) {
    return jni()->NewLongArray(length);
}
jobjectArray newObjects(jsize length) {
    jclass objectClass = jni()->FindClass("java/lang/Object");
    jobjectArray array = jni()->NewObjectArray(length, objectClass, nullptr);
    jni()->DeleteLocalRef(objectClass);
    return array;
}

// The accessors from here on differ by the signature letter, which must match the Java declaration
// exactly: an int field asked for as a long is not found.
int intField(jobject o, const char* n) {
    return jni()->GetIntField(o, fieldId(o, n, "I"));
}
jlong longField(jobject o, const char* n) {
    return jni()->GetLongField(o, fieldId(o, n, "J"));
}
bool boolField(jobject o, const char* n) {
    return jni()->GetBooleanField(o, fieldId(o, n, "Z"));
}
jbyte byteField(jobject o, const char* n) {
    return jni()->GetByteField(o, fieldId(o, n, "B"));
}
double doubleField(jobject o, const char* n) {
    return jni()->GetDoubleField(o, fieldId(o, n, "D"));
}
void setIntField(jobject o, const char* n, jint v) {
    jni()->SetIntField(o, fieldId(o, n, "I"), v);
}
void setLongField(jobject o, const char* n, jlong v) {
    jni()->SetLongField(o, fieldId(o, n, "J"), v);
}
void setByteField(jobject o, const char* n, jbyte v) {
    jni()->SetByteField(o, fieldId(o, n, "B"), v);
}
void setBoolField(jobject o, const char* n, bool v) {
    jni()->SetBooleanField(o, fieldId(o, n, "Z"), v);
}
void setDoubleField(jobject o, const char* n, double v) {
    jni()->SetDoubleField(o, fieldId(o, n, "D"), v);
}
// Null text stores a Java null. Once stored, the string is kept alive by the field, so the local
// reference can go.
void setStringField(jobject o, const char* n, const char* v) {
    jstring s = v ? jstr(v) : nullptr;
    jni()->SetObjectField(o, fieldId(o, n, "Ljava/lang/String;"), s);
    if (s) jni()->DeleteLocalRef(s);
}

std::string stringField(jobject o, const char* n) {
    auto s = static_cast<jstring>(jni()->GetObjectField(o, fieldId(o, n, "Ljava/lang/String;")));
    if (!s) return "<null>";
    const char* chars = jni()->GetStringUTFChars(s, nullptr);
    std::string text = chars;
    jni()->ReleaseStringUTFChars(s, chars);
    jni()->DeleteLocalRef(s);
    return text;
}

bool isNullField(jobject o, const char* n) {
    JNIEnv* e = jni();
    jclass cls = e->GetObjectClass(o);
    // Any reference type: find the field's signature among the record's reference fields.
    for (const char* signature : {"[J", "[B", "Ljava/lang/String;", "[I"}) {
        jfieldID id = e->GetFieldID(cls, n, signature);
        if (!id) {
            // The failed lookup left an error pending, which must go before the next signature is
            // tried.
            e->ExceptionClear();
            continue;
        }
        jobject value = e->GetObjectField(o, id);
        bool isNull = value == nullptr;
        if (value) e->DeleteLocalRef(value);
        e->DeleteLocalRef(cls);
        return isNull;
    }
    e->DeleteLocalRef(cls);
    ADD_FAILURE() << "no reference field " << n;
    return false;
}

std::vector<jlong> longs(jlongArray array) {
    std::vector<jlong> values(static_cast<size_t>(jni()->GetArrayLength(array)));
    jni()->GetLongArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    return values;
}

// A null field and an empty array both answer an empty vector; isNullField tells them apart.
std::vector<jlong> longsField(jobject o, const char* n) {
    auto array = static_cast<jlongArray>(jni()->GetObjectField(o, fieldId(o, n, "[J")));
    if (!array) return {};
    std::vector<jlong> values = longs(array);
    jni()->DeleteLocalRef(array);
    return values;
}

std::vector<jbyte> bytesField(jobject o, const char* n) {
    auto array = static_cast<jbyteArray>(jni()->GetObjectField(o, fieldId(o, n, "[B")));
    if (!array) return {};
    std::vector<jbyte> values(static_cast<size_t>(jni()->GetArrayLength(array)));
    jni()->GetByteArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    jni()->DeleteLocalRef(array);
    return values;
}

// The values must stand in the order of ExceptionRecord's members. argCount is the record's own
// field, not the length of args, so a comparison notices when the two disagree.
ExceptionRecord readException(jobject exc) {
    return {intField(exc, "number"), stringField(exc, "message"), longField(exc, "category"), longField(exc, "context"),
            boolField(exc, "fatal"), intField(exc, "argCount"),   longsField(exc, "args")};
}

ExceptionRecord genericError(const std::string& message) {
    return {2318, message, 10, 10, false, 0, {}};
}

// The native takes the two sizes before the debug level, unlike this function. The strings, the
// array and the record are made before callNative pushes its frame, so they are not counted and
// outlive the call.
jint initialize(jint debugLevel, jint bufSize, jint preloadSize, jobject exc) {
    if (!exc) exc = newException();
    jlongArray special = newLongs(16);
    return callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1initialize, 1, jstr("tests"), bufSize, preloadSize,
                      debugLevel, special, exc);
}

jint login(jobject exc) {
    return loginTo("local", exc);
}

jint loginTo(const char* server, jobject exc) {
    if (!exc) exc = newException();
    return callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1login, jstr(server), static_cast<jstring>(nullptr),
                      jstr("zafuser"), jstr("zafpass"), static_cast<jstring>(nullptr), static_cast<jstring>(nullptr),
                      exc);
}

// Redirects descriptor 1 itself, so output of the JVM is caught as well as that of stdio. The
// flush comes first, or text buffered earlier would land in the capture.
TraceCapture::TraceCapture() {
    std::fflush(stdout);
    char path[] = "/tmp/tovizaf-trace-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) std::abort();
    path_ = path;
    savedFd_ = dup(1);
    dup2(fd, 1);
    close(fd);
}

TraceCapture::~TraceCapture() {
    stop();
}

// The flush must come while descriptor 1 still leads to the file, and the file is read only after
// the descriptor is restored. A second call does nothing, so text(), lines() and the destructor
// can all call it.
void TraceCapture::stop() {
    if (stopped_) return;
    stopped_ = true;
    std::fflush(stdout);
    dup2(savedFd_, 1);
    close(savedFd_);
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    captured_ = all.str();
    unlink(path_.c_str());
    // Checked here, so a JVM complaint fails the test even if it never reads the capture.
    EXPECT_EQ(captured_.find("WARNING"), std::string::npos) << "JVM warning in the output:\n" << captured_;
    EXPECT_EQ(captured_.find("FATAL ERROR"), std::string::npos) << captured_;
}

std::string TraceCapture::text() {
    stop();
    return captured_;
}

// A final newline starts no further line: "a\nb" and "a\nb\n" both give a and b, while an empty
// line in the middle is kept.
std::vector<std::string> TraceCapture::lines() {
    stop();
    std::vector<std::string> result;
    size_t start = 0;
    while (start < captured_.size()) {
        size_t end = captured_.find('\n', start);
        if (end == std::string::npos) {
            result.push_back(captured_.substr(start));
            break;
        }
        result.push_back(captured_.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// The callback gets this object through its untyped argument, so the object must stay at its
// address while registered. The text is copied into lines_.
CallLog::CallLog() {
    zafStandInLogCalls([](const char* line, void* self) { static_cast<CallLog*>(self)->lines_.emplace_back(line); },
                       this);
}

CallLog::~CallLog() {
    stop();
}

// Unregisters the callback before lines_ can be destroyed, and only once.
void CallLog::stop() {
    if (stopped_) return;
    stopped_ = true;
    zafStandInLogCalls(nullptr, nullptr);
}

std::vector<std::string> CallLog::lines() {
    stop();
    return lines_;
}

// The argument count comes from args, and the indexes start at 0: {7, 9} adds ArgOop[0] with 7 and
// ArgOop[1] with 9 after the seven fixed lines.
std::vector<std::string> errorBlockLines(int number, const std::string& message, long category, long context, int fatal,
                                         const std::vector<long>& args) {
    std::vector<std::string> lines = {
        "[DEBUGC]     ZAF ERROR: ",
        "[DEBUGC]     Error:        " + std::to_string(number),
        "[DEBUGC]     Message:      " + message,
        "[DEBUGC]     Category Oop: " + std::to_string(category),
        "[DEBUGC]     Context Oop:  " + std::to_string(context),
        "[DEBUGC]     FatalFlag:    " + std::to_string(fatal),
        "[DEBUGC]     Number Args:  " + std::to_string(args.size()),
    };
    for (size_t i = 0; i < args.size(); ++i)
        lines.push_back("[DEBUGC]         ArgOop[" + std::to_string(i) + "]:  " + std::to_string(args[i]));
    return lines;
}

// One heading and then the seven lines of an error block without arguments, eight in all.
std::vector<std::string> genericErrorLines(const std::string& text) {
    std::vector<std::string> lines = {"[DEBUGC]     GENERIC ERROR: " + text};
    for (std::string& line : errorBlockLines(2318, text, 10, 10, 0, {})) lines.push_back(line);
    return lines;
}

// Answers a reference, so an entry a test assigns changes the table itself and stays changed until
// it is set back.
ZafRtlFuncs& table() {
    return *zafStandInTable();
}
const ZafRtlFuncs& original() {
    return *zafStandInOriginalTable();
}

}  // namespace harness
