#include "native_entry.h"

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#if defined(_WIN32)
HMODULE gBridge = nullptr;
#else
void* gBridge = nullptr;
#endif

[[noreturn]] void stop(const std::string& text) {
    std::printf("FAIL %s\n", text.c_str());
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace

#if defined(_WIN32) && !defined(_WIN64)
// cdecl: tovizafStdcallChecked(entry, arguments, size, popped). The arguments are copied onto
// the stack and the entry called; ESP before and after the call gives what the callee took off.
// The stack is 16-byte aligned at the call. EBX keeps ESP at the call (callee-saved in both conventions); ESP is
// restored from EBP, so a wrong clean-up is reported rather than fatal here.
__asm__(
    ".text\n"
    ".globl _tovizafStdcallChecked\n"
    "_tovizafStdcallChecked:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movl 16(%ebp), %ecx\n"
    "    subl %ecx, %esp\n"
    "    andl $-16, %esp\n"
    "    movl %esp, %edi\n"
    "    movl 12(%ebp), %esi\n"
    "    cld\n"
    "    rep movsb\n"
    "    movl %esp, %ebx\n"
    "    call *8(%ebp)\n"
    "    movl %esp, %ecx\n"
    "    subl %ebx, %ecx\n"
    "    movl 20(%ebp), %edx\n"
    "    movl %ecx, (%edx)\n"
    "    leal -12(%ebp), %esp\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n");
#endif

bool openBridge(const char* path) {
#if defined(_WIN32)
    gBridge = LoadLibraryA(path);
#else
    gBridge = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
    if (!gBridge) std::printf("FAIL the bridge library %s does not load\n", path);
    return gBridge != nullptr;
}

void* nativeEntry(const char* method, int argumentBytes) {
    // JNI writes the method name's leading "_" as "_1".
    std::string name = std::string("Java_com_tesmar_tovizaf_ToviZafInterface__1") + (method + 1);
#if defined(_WIN32)
    name = "_" + name + "@" + std::to_string(argumentBytes);
    void* entry = reinterpret_cast<void*>(GetProcAddress(gBridge, name.c_str()));
#else
    (void)argumentBytes;
    void* entry = dlsym(gBridge, name.c_str());
#endif
    if (!entry) stop("no entry point " + name);
    return entry;
}

void checkStackCleanUp(const char* method, uint32_t expected, uint32_t popped) {
    if (popped != expected)
        stop(std::string(method) + " took " + std::to_string(popped) + " bytes off the stack, not " +
             std::to_string(expected));
}
