// _initialize: one-time start-up of the bridge and the client library.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "frame.h"

namespace {

constexpr const char* kLibraryVersion = "3.1.3";
constexpr const char* kOldestVersion = "6.7";
constexpr const char* kNewestVersion = "6.9.999";
constexpr int32_t kMinPreloadSize = 16;

const char* productName(int code) {
    static const char* const kNames[] = {"", "QX/A", "QX/B", "QX/C"};
    return code >= 0 && code < 4 ? kNames[code] : "unknown";
}

constexpr jlong kSpecialOops[16] = {10, 1189, 3613, 3,    7,    -536870912, 536870911, 38,
                                    6,  1733, 1045, 1049, 1197, 1209,       1213,      0};

// Looks up one record class and its fields into ids. Null on success, else the failure text:
// the missing class's text, or the missing field's, written into fieldText.
const char* cacheFields(const char* className, const char* missingClassText, const RecordField* fields, int count,
                        jfieldID* ids, char* fieldText) {
    JNIEnv* e = env();
    jclass cls = e->FindClass(className);
    if (!cls) {
        holdPendingException();
        return missingClassText;
    }
    for (int i = 0; i < count; ++i) {
        debugTrace("    JNI/Initialize:  Setting up FID %s\n", fields[i].name);
        ids[i] = e->GetFieldID(cls, fields[i].name, fields[i].signature);
        if (!ids[i]) {
            holdPendingException();
            e->DeleteLocalRef(cls);
            std::snprintf(fieldText, kTextRoom, "JNI/Initialize: Field setup error on %s", fields[i].name);
            return fieldText;
        }
    }
    e->DeleteLocalRef(cls);
    return nullptr;
}

// A failure text that ends in a text of the client library's: the client's part is made
// modified UTF-8 and cut on a character boundary to what `text` has room for.
const char* withClientText(char* text, const char* prefix, const char* clientText) {
    const size_t length = std::strlen(prefix);
    std::memcpy(text, prefix, length);
    toModifiedUtf8(clientText, text + length, static_cast<size_t>(kTextRoom) - length);
    return text;
}

// byteBuffer starts half a page past a page boundary. The JVM's copies between it and a large
// Java array (whose data lies just past a region boundary) then never work on addresses that
// agree in their low 12 bits, which some processors take for a dependency and run several
// times slower.
constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kByteBufferPlace = kPage / 2;
void* gByteBufferBlock = nullptr;  // what malloc gave, for free

uint8_t* placedByteBuffer(jint bufSize) {
    gByteBufferBlock = std::malloc(static_cast<size_t>(bufSize) + kPage);
    if (!gByteBufferBlock) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(gByteBufferBlock);
    const uintptr_t placed = (start & ~(kPage - 1)) + kByteBufferPlace;
    return static_cast<uint8_t*>(gByteBufferBlock) + (placed >= start ? placed - start : placed + kPage - start);
}

void freeBuffers() {
    std::free(gByteBufferBlock);
    gByteBufferBlock = nullptr;
    std::free(bridgeState.oopBuffer);
    std::free(bridgeState.longBuffer);
    bridgeState.byteBuffer = nullptr;
    bridgeState.oopBuffer = nullptr;
    bridgeState.longBuffer = nullptr;
}

// The three transfer buffers. Null on success, else the failure text.
const char* allocateBuffers(jint bufSize) {
    debugTrace("     Ready to setup buffers\n");
    bridgeState.bufferSize = bufSize;
    bridgeState.bufferOops = bufSize / 4;
    debugTrace("Initialize: MaxBufferSize = %d/%d\n", static_cast<int>(bridgeState.bufferSize),
               static_cast<int>(bridgeState.bufferOops));
    // An earlier failed attempt's buffers go first, so a retry leaks nothing.
    freeBuffers();
    const size_t oops = static_cast<size_t>(bridgeState.bufferOops);
    bridgeState.byteBuffer = placedByteBuffer(bufSize);
    if (!bridgeState.byteBuffer) return "Problem allocating byte buffer in initialize()";
    bridgeState.oopBuffer = static_cast<OopType*>(std::malloc(oops * sizeof(OopType)));
    if (!bridgeState.oopBuffer) return "Problem allocating oop buffer in initialize()";
    bridgeState.longBuffer = static_cast<int64_t*>(std::malloc(oops * sizeof(int64_t)));
    if (!bridgeState.longBuffer) return "Problem allocating jongBuf buffer in initialize()";
    return nullptr;
}

void traceSizes() {
    debugTrace("libtovizaf loading:\n");
    debugTrace("SiZEOF int = %d\n", static_cast<int>(sizeof(int)));
    debugTrace("SIZEOF OopType = %d\n", static_cast<int>(sizeof(OopType)));
    debugTrace("SIZEOF jlong = %d\n", static_cast<int>(sizeof(jlong)));
    debugTrace("SizeOF jint   = %d\n", static_cast<int>(sizeof(jint)));
    debugTrace("SIZEOF jint = %d\n", static_cast<int>(sizeof(jint)));
}

// The sizes, with the bounds that keep the preload inside byteBuffer.
const char* checkSizes(jint bufSize, jint preloadSize) {
    if (preloadSize > bufSize) return "preloadSize exceeds bufSize";
    if (preloadSize < 0) return "preloadSize must not be negative";
    if (bufSize < kMinPreloadSize) return "bufSize must be at least 16";
    bridgeState.preloadSize = preloadSize < kMinPreloadSize ? kMinPreloadSize : preloadSize;
    bridgeState.preloadOops = bridgeState.preloadSize / 4;
    debugTrace("Initialize:  PreloadSize = %d/%d\n", static_cast<int>(bridgeState.preloadSize),
               static_cast<int>(bridgeState.preloadOops));
    return nullptr;
}

// The records' field IDs.
const char* cacheAllFields(char* fieldText) {
    FieldIdCache& ids = bridgeState.fieldIds;
    if (const char* failure = cacheFields("com/tesmar/tovizaf/ToviZafReport", "JNI: Can't find ToviZafReport",
                                          kReportFields, RF_COUNT, ids.report, fieldText))
        return failure;
    if (const char* failure = cacheFields("com/tesmar/tovizaf/ToviZafException", "JNI: Can't find ToviZafException",
                                          kExceptionFields, EF_COUNT, ids.exception, fieldText))
        return failure;
    ids.exceptionReady = 1;
    return cacheFields("com/tesmar/tovizaf/ToviZafCacheStats", "JNI: Can't find ToviZafCacheStats", kCacheStatsFields,
                       CF_COUNT, ids.cacheStats, fieldText);
}

// A global reference to a class, kept for the process: the natives test array elements
// against it. False when the class is not found.
bool cacheClass(const char* name, jclass* cached) {
    if (*cached) return true;  // an earlier, failed start-up found it
    JNIEnv* e = env();
    jclass cls = e->FindClass(name);
    if (!cls) {
        holdPendingException();
        return false;
    }
    *cached = static_cast<jclass>(e->NewGlobalRef(cls));
    e->DeleteLocalRef(cls);
    if (*cached) return true;
    holdPendingException();
    return false;
}

bool cacheReportClasses() {
    return cacheClass("com/tesmar/tovizaf/ToviZafReport", &bridgeState.reportClass) &&
           cacheClass("[Lcom/tesmar/tovizaf/ToviZafReport;", &bridgeState.reportArrayClass);
}

bool versionInWindow(const char* version) {
    return std::strcmp(version, kOldestVersion) >= 0 && std::strcmp(version, kNewestVersion) <= 0;
}

// The client library's product and version, traced; null when they are the ones this
// library was built for, else the failure text (written into `text` when it quotes the version).
const char* productRefusal(char* text) {
    debugTrace("Checking product/version info..\n");
    debugTrace("   Product..\n");
    const int product = zaf().ZafProductCode() & 0xFF;
    debugTrace("             %d\n", product);
    debugTrace("    Version..\n");
    const char* version = zaf().ZafVersion();
    debugTrace("             %s\n", version ? version : "(null)");
    infoTrace("   QX/ZAF Product = %s\n", productName(product));
    infoTrace("   QX/ZAF Version = %s\n", version ? version : "(null)");
    infoTrace("  TOVI/ZAF Version = %s\n", kLibraryVersion);
    if (product != 1) return "Incorrect version of libtovizaf loaded: wrong QX product";
    if (!version) return "Failure of ZafVersion() call";
    if (!versionInWindow(version)) {
        char prefix[kTextRoom];
        std::snprintf(prefix, sizeof prefix, "Incorrect version of libtovizaf: built for %s, running on ",
                      kOldestVersion);
        return withClientText(text, prefix, version);
    }
    return nullptr;
}

}  // namespace

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1initialize(JNIEnv* callEnv, jclass, jint useLinked,
                                                                             jstring appName, jint bufSize,
                                                                             jint preloadSize, jint debugLevel,
                                                                             jlongArray specialOops, jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    if (debugLevel > 1) bridgeState.traceDebug = 1;
    if (debugLevel > 0) bridgeState.traceInfo = 1;
    traceSizes();
    if (bridgeState.initialized) {
        debugTrace("Already initialized.\n");
        return returnWith(RC_INITIALIZED);
    }
    char text[kTextRoom];

    if (const char* failure = checkSizes(bufSize, preloadSize)) return failGeneric(exc, failure);
    // Writing the fixed references into no array would bring the VM down at the very end.
    if (!specialOops) return failGeneric(exc, "initialize(): specialOops is null");
    if (const char* failure = cacheAllFields(text)) return failGeneric(exc, failure);
    if (!cacheReportClasses()) return failGeneric(exc, "JNI: Can't find ToviZafReport");

    debugTrace("     Ready to ZafRtlLoad: useLinked = %d\n", static_cast<int>(useLinked));
    char loadText[256] = "";
    if (!ZafRtlLoad(useLinked == 0 ? 1 : 0, nullptr, loadText, sizeof loadText)) {
        if (pollPendingError(exc)) return failReported(-1);
        // The loader cuts its reason to the room it was given, wherever the bytes ran out.
        loadText[sizeof loadText - 1] = '\0';
        if (std::strlen(loadText) == sizeof loadText - 1)
            loadText[characterCut(loadText, sizeof loadText - 1, nullptr)] = '\0';
        withClientText(text, "ZafRtlLoad failure: ", loadText);
        debugTrace("     %s\n", text);
        return failGeneric(exc, text);
    }

    if (const char* failure = productRefusal(text)) return failGeneric(exc, failure);

    if (appName) {
        const char* name = pinStringUtf8(appName);
        if (!name) return failAllocation();
        debugTrace("     Ready to ZafInitAppName: %s\n", name);
        zaf().ZafInitAppName(name, 1);
    }
    debugTrace("     Ready to ZafInit..\n");
    if (!zaf().ZafInit()) {
        if (pollPendingError(exc)) return failReported(-1);
        return failGeneric(exc, "ZafInit failure");
    }

    if (const char* failure = allocateBuffers(bufSize)) return failGeneric(exc, failure);
    callEnv->SetLongArrayRegion(specialOops, 0, 16, kSpecialOops);
    holdPendingException();
    bridgeState.initialized = 1;
    debugTrace("libtovizaf311 initialization completed.\n");
    return returnWith(RC_INITIALIZED);
}
