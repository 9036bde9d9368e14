// System DLLs that the program does not import, and the search that Windows
// makes for a DLL named without a folder. A setup program is started from the
// download folder, where anything may lie beside it; Windows looks there
// first for every DLL that is not one of its "known DLLs", unless told
// otherwise.
#pragma once
#include <windows.h>

#include <string>

#include "system/Handles.h"

// How far restrictDllSearch could narrow the search.
enum class DllSearch {
    systemFolderOnly,      // SetDefaultDllDirectories (Windows 8 on; 7 and Vista with KB2533623)
    currentFolderRemoved,  // SetDllDirectoryW(L""): Windows XP SP1 on
    unchanged,             // neither exists, or both failed
};

// Called first in the program: from here on a DLL loaded by a bare name (by
// the program or by a system DLL on its behalf: the shell, the common
// dialogs) comes from the system folder only, or at least no longer from the
// current folder. Both functions are looked up at run time, since neither is
// in every supported kernel32.
// Where the search cannot be narrowed to the system folder, the DLLs of
// preloadedSystemDlls are loaded from there by full path before anything can
// ask for them by name, and stay loaded: a later load by name then finds them
// loaded instead of searching the program's folder.
DllSearch restrictDllSearch();

// The DLLs that the common dialogs, the shell and the theming load by bare
// name on the program's behalf. Not the common controls: the manifest names
// those, and Windows takes them from its side-by-side store.
extern const wchar_t* const preloadedSystemDlls[];
extern const size_t preloadedSystemDllCount;

// The path of "<program>.local" when a folder or file of that name lies beside
// the program's executable `exePath`, else the empty text. With it, Windows may
// load the DLLs that the program asks for by name from there (DLL
// redirection), system DLLs included.
std::wstring dllRedirectionBeside(const std::wstring& exePath);

// The full path of the running program's executable, empty when it cannot be
// read: its module's path (GetModuleFileNameW), never the command line's
// first word, which whoever starts the program chooses.
std::wstring ownExecutablePath();

// The full path of `name` in the system folder ("C:\windows\system32\psapi.dll"),
// empty when the system folder cannot be read.
std::wstring systemLibraryPath(const wchar_t* name);

// Owner of a DLL loaded with LoadLibraryExW; empty at NULL.
struct LoadedModule {
    using Handle = HMODULE;
    static HMODULE empty() { return nullptr; }
    static void close(HMODULE module) { FreeLibrary(module); }
};
using UniqueModule = BasicHandle<LoadedModule>;

// Loads system DLL `name` ("psapi.dll") by its full path in the system
// folder, never by the bare name; its own dependencies are searched from
// there too (LOAD_WITH_ALTERED_SEARCH_PATH). Empty when it cannot be loaded.
UniqueModule loadSystemLibrary(const wchar_t* name);

// An export of kernel32 (loaded in every process) that not every supported
// Windows has; null where it is missing.
FARPROC kernel32Export(const char* name);

// An export as the function type it has; GetProcAddress gives every export
// one type, and converting through void* says the cast is meant.
template <class Fn>
Fn exportAs(FARPROC address) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
}

// The platform calls behind the three operations. Wine has every function
// that XP and Vista lack, and its loader is not Windows': tests swap these to
// play an older system and to record which paths get loaded.
struct DllLoadApi {
    HMODULE(WINAPI* getModuleHandle)(LPCWSTR name);
    FARPROC(WINAPI* getProcAddress)(HMODULE module, LPCSTR name);
    HMODULE(WINAPI* loadLibraryEx)(LPCWSTR path, HANDLE reserved, DWORD flags);
    UINT(WINAPI* getSystemDirectory)(LPWSTR buffer, UINT size);
};
extern const DllLoadApi realDllLoadApi;
extern DllLoadApi dllLoadApi;
