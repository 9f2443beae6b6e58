// Loads the installed client library through its table and prints its version; names one
// entry point of the bridge, which the linker must find in the installed library.
#include <zafrtl.h>

#include <cstdio>

extern "C" int Java_com_tesmar_tovizaf_ToviZafInterface__1VELTdetach();

int main() {
    char reason[256] = "";
    if (ZafRtlLoad(1, nullptr, reason, sizeof reason) == 0) {
        std::printf("ZafRtlLoad failed: %s\n", reason);
        return 1;
    }
    std::printf("client library %s\n", rtlPrivZafRtlFuncs->ZafVersion());
    // Through a volatile, so that the compiler keeps the reference the linker must resolve.
    int (*volatile entry)() = &Java_com_tesmar_tovizaf_ToviZafInterface__1VELTdetach;
    std::printf("bridge entry %s\n", entry != nullptr ? "linked" : "missing");
    return 0;
}
