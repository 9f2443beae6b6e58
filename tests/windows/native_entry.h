// The bridge's natives called as the VM calls them: found in the loaded library by the name the
// VM looks for (the decorated stdcall export _Java_...@N on 32-bit Windows, the plain
// Java_... elsewhere), and called with the environment and a class as the first arguments. On
// 32-bit Windows each call runs through a trampoline that reads the stack pointer before and
// after it: the native must take exactly its arguments off the stack (stdcall), else the
// program stops.
#ifndef TOVIZAF_NATIVE_ENTRY_H
#define TOVIZAF_NATIVE_ENTRY_H

#include <jni.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

// Loads the bridge library from `path`; false (and a FAIL line) when it does not load.
bool openBridge(const char* path);

// The entry point of ToviZafInterface.<method>, whose arguments take argumentBytes on a 32-bit
// stack; the program stops when the library has none.
void* nativeEntry(const char* method, int argumentBytes);

#if defined(_WIN32) && !defined(_WIN64)
// Calls `entry` with the argument block as its stack; answers what it returned in EAX and sets
// *popped to the bytes it took off the stack.
extern "C" int32_t tovizafStdcallChecked(void* entry, const void* arguments, uint32_t size, uint32_t* popped);
#endif

// Stops the program when a native did not take its arguments off the stack.
void checkStackCleanUp(const char* method, uint32_t expected, uint32_t popped);

// The arguments of one call as a 32-bit stack holds them: each at least 4 bytes.
struct ArgumentBlock {
    unsigned char bytes[96];
    uint32_t size;
};

template <typename T>
void pushArgument(ArgumentBlock& block, T value) {
    static_assert(sizeof(T) <= 8, "an argument of at most 8 bytes");
    using Slot = std::conditional_t<(sizeof(T) < 4), int32_t, T>;
    const Slot slot = static_cast<Slot>(value);
    std::memcpy(block.bytes + block.size, &slot, sizeof slot);
    block.size += static_cast<uint32_t>(sizeof slot < 4 ? 4 : sizeof slot);
}

// Calls ToviZafInterface.<method>(args...) with env as its environment.
template <typename... A>
jint callNative(JNIEnv* env, const char* method, A... args) {
    ArgumentBlock block{};
    pushArgument(block, env);
    pushArgument(block, static_cast<jclass>(nullptr));
    (pushArgument(block, args), ...);
    void* entry = nativeEntry(method, static_cast<int>(block.size));
#if defined(_WIN32) && !defined(_WIN64)
    uint32_t popped = 0;
    const int32_t result = tovizafStdcallChecked(entry, block.bytes, block.size, &popped);
    checkStackCleanUp(method, block.size, popped);
    return static_cast<jint>(result);
#else
    using Native = jint(JNICALL*)(JNIEnv*, jclass, A...);
    return reinterpret_cast<Native>(entry)(env, nullptr, args...);
#endif
}

#endif  // TOVIZAF_NATIVE_ENTRY_H
