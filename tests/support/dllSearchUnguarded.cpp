// Linked only into a test build of the program: the program as it would be
// on Windows XP or Vista without its guard against planted DLLs. kernel32
// offers neither K32GetProcessImageFileNameW nor a way to narrow the DLL
// search, and system DLLs are loaded by their bare names. The planted-DLL
// test runs it to show that its plants do get loaded when nothing stops
// them.
#include <cstring>

#include "system/SystemLibrary.h"

namespace {

const char* const kHidden[] = {"K32GetProcessImageFileNameW", "SetDefaultDllDirectories", "SetDllDirectoryW"};

FARPROC WINAPI withoutNewerExports(HMODULE module, LPCSTR name) {
    if (reinterpret_cast<ULONG_PTR>(name) > 0xFFFF) {
        for (const char* hidden : kHidden)
            if (std::strcmp(name, hidden) == 0) return nullptr;
    }
    return GetProcAddress(module, name);
}

HMODULE WINAPI byBareName(LPCWSTR path, HANDLE, DWORD) {
    const wchar_t* slash = wcsrchr(path, L'\\');
    return LoadLibraryW(slash ? slash + 1 : path);
}

struct Install {
    Install() {
        dllLoadApi.getProcAddress = withoutNewerExports;
        dllLoadApi.loadLibraryEx = byBareName;
    }
} install;

}  // namespace
