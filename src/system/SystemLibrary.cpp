#include "system/SystemLibrary.h"

const DllLoadApi realDllLoadApi = {::GetModuleHandleW, ::GetProcAddress, ::LoadLibraryExW,
                                   ::GetSystemDirectoryW};
DllLoadApi dllLoadApi = realDllLoadApi;

namespace {

// Not in the XP SDK headers (_WIN32_WINNT 0x0501).
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD flags);
using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR path);

}  // namespace

FARPROC kernel32Export(const char* name) {
    HMODULE kernel32 = dllLoadApi.getModuleHandle(L"kernel32.dll");
    return kernel32 ? dllLoadApi.getProcAddress(kernel32, name) : nullptr;
}

const wchar_t* const preloadedSystemDlls[] = {
    L"psapi.dll",    L"version.dll",  L"uxtheme.dll",  L"dwmapi.dll",  L"cryptbase.dll", L"profapi.dll",
    L"userenv.dll",  L"propsys.dll",  L"shfolder.dll", L"winmm.dll",   L"msimg32.dll",   L"oleacc.dll",
    L"secur32.dll",  L"sspicli.dll",  L"ntmarta.dll",  L"apphelp.dll", L"netapi32.dll",  L"mpr.dll",
    L"linkinfo.dll", L"imm32.dll",    L"msctf.dll",    L"setupapi.dll", L"wintrust.dll", L"crypt32.dll",
    L"riched20.dll", L"shlwapi.dll",  L"usp10.dll",    L"windowscodecs.dll",
};
const size_t preloadedSystemDllCount = sizeof preloadedSystemDlls / sizeof preloadedSystemDlls[0];

namespace {

// Loaded for the rest of the process: a DLL freed again would be searched
// for afresh at its next load by name.
UniqueModule preloaded[sizeof preloadedSystemDlls / sizeof preloadedSystemDlls[0]];

void preloadSystemDlls() {
    // One that this Windows does not have is not loaded by name here either.
    for (size_t i = 0; i < preloadedSystemDllCount; ++i) preloaded[i] = loadSystemLibrary(preloadedSystemDlls[i]);
}

}  // namespace

DllSearch restrictDllSearch() {
    auto setDefault = exportAs<SetDefaultDllDirectoriesFn>(kernel32Export("SetDefaultDllDirectories"));
    if (setDefault && setDefault(kSearchSystem32)) return DllSearch::systemFolderOnly;
    preloadSystemDlls();
    // The program's own folder stays in this search; what the program loads
    // itself goes by full path, and the DLLs that it imports are known DLLs.
    auto setDirectory = exportAs<SetDllDirectoryFn>(kernel32Export("SetDllDirectoryW"));
    if (setDirectory && setDirectory(L"")) return DllSearch::currentFolderRemoved;
    return DllSearch::unchanged;
}

std::wstring dllRedirectionBeside(const std::wstring& exePath) {
    if (exePath.empty()) return std::wstring();
    const std::wstring local = exePath + L".local";
    return GetFileAttributesW(local.c_str()) != INVALID_FILE_ATTRIBUTES ? local : std::wstring();
}

std::wstring systemLibraryPath(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    UINT length = dllLoadApi.getSystemDirectory(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    std::wstring path(folder, length);
    if (path.back() != L'\\') path += L'\\';
    return path + name;
}

UniqueModule loadSystemLibrary(const wchar_t* name) {
    std::wstring path = systemLibraryPath(name);
    if (path.empty()) return UniqueModule();
    return UniqueModule(dllLoadApi.loadLibraryEx(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

std::wstring ownExecutablePath() {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size()) return std::wstring();
    path.resize(n);
    return path;
}
