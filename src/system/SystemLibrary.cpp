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

DllSearch restrictDllSearch() {
    auto setDefault = exportAs<SetDefaultDllDirectoriesFn>(kernel32Export("SetDefaultDllDirectories"));
    if (setDefault && setDefault(kSearchSystem32)) return DllSearch::systemFolderOnly;
    // The program's own folder stays in this search; what the program loads
    // itself goes by full path, and the DLLs that it imports are known DLLs.
    auto setDirectory = exportAs<SetDllDirectoryFn>(kernel32Export("SetDllDirectoryW"));
    if (setDirectory && setDirectory(L"")) return DllSearch::currentFolderRemoved;
    return DllSearch::unchanged;
}

std::wstring systemLibraryPath(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    UINT length = dllLoadApi.getSystemDirectory(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    std::wstring path(folder, length);
    if (path.back() != L'\\') path += L'\\';
    return path + name;
}

void UniqueModule::reset() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
}

UniqueModule loadSystemLibrary(const wchar_t* name) {
    std::wstring path = systemLibraryPath(name);
    if (path.empty()) return UniqueModule();
    return UniqueModule(dllLoadApi.loadLibraryEx(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}
