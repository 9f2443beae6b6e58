// Loads tovizaf313.dll with the Windows loader, finds each decorated native with
// GetProcAddress, and checks from the loader's own record of the module that its
// process-attach code ran. (Whether thread notifications were declined cannot be read back:
// the mingw runtime gives every DLL a TLS directory, and for such a module the loader
// refuses DisableThreadLibraryCalls, as documented.)
#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const char* what, const std::string& detail = std::string()) {
    if (ok) return;
    ++failures;
    std::printf("FAIL %s %s\n", what, detail.c_str());
}

// The loader's record of one module (the 32-bit layout of the fields read here).
struct LoaderEntry {
    LIST_ENTRY inLoadOrder;
    LIST_ENTRY inMemoryOrder;
    LIST_ENTRY inInitializationOrder;
    void* dllBase;
    void* entryPoint;
    ULONG sizeOfImage;
    UNICODE_STRING fullName;
    UNICODE_STRING baseName;
    ULONG flags;
};
static_assert(offsetof(LoaderEntry, flags) == 0x34, "32-bit loader entry layout");

constexpr ULONG kAttachCalled = 0x00080000;  // the entry point ran for process attach

ULONG loaderFlags(HMODULE module) {
    // PEB at fs:[0x30]; its loader data at +0x0C; the load-order list at +0x0C in that.
    char* peb;
    __asm__("movl %%fs:0x30, %0" : "=r"(peb));
    char* loaderData = *reinterpret_cast<char**>(peb + 0x0C);
    auto* head = reinterpret_cast<LIST_ENTRY*>(loaderData + 0x0C);
    for (LIST_ENTRY* link = head->Flink; link != head; link = link->Flink) {
        auto* entry = reinterpret_cast<LoaderEntry*>(link);
        if (entry->dllBase == module) return entry->flags;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: load_test EXPECTED-NATIVES\n");
        return 2;
    }
    HMODULE library = LoadLibraryA("tovizaf313.dll");
    check(library != nullptr, "LoadLibrary", std::to_string(GetLastError()));
    if (!library) return 1;

    std::ifstream natives(argv[1]);
    std::string method;
    int size = 0, found = 0;
    while (natives >> method >> size) {
        std::string name =
            "_Java_com_tesmar_tovizaf_ToviZafInterface__1" + method.substr(1) + "@" + std::to_string(size);
        check(GetProcAddress(library, name.c_str()) != nullptr, "GetProcAddress", name);
        // The undecorated twin must not exist.
        std::string plain = "Java_com_tesmar_tovizaf_ToviZafInterface__1" + method.substr(1);
        check(GetProcAddress(library, plain.c_str()) == nullptr, "undecorated export", plain);
        ++found;
    }
    check(found == 27, "natives listed", std::to_string(found));

    ULONG flags = loaderFlags(library);
    check((flags & kAttachCalled) != 0, "process attach ran", std::to_string(flags));
    check(FreeLibrary(library) != 0, "FreeLibrary");

    std::printf("%d natives found, %s\n", found, failures ? "FAILED" : "all checks passed");
    return failures ? 1 : 0;
}
