/*
 * Turns a path on a mapped drive into its network name by asking Windows up to two questions: the
 * universal name of the whole path, then, if that yields nothing, the drive's connection, to which
 * the rest of the path is joined. Both go through the swappable table networkPathApi, whose real
 * entries load mpr.dll for one call at a time. Their failures come back as codes, and
 * universalPath then falls back to its input.
 */
#include "system/networkPath.h"

#include <winnetwk.h>

#include <vector>

#include "system/trace.h"
#include "system/SystemLibrary.h"

namespace {

using GetUniversalNameFn = DWORD(WINAPI*)(LPCWSTR, DWORD, LPVOID, LPDWORD);
using GetConnectionFn = DWORD(WINAPI*)(LPCWSTR, LPWSTR, LPDWORD);

// mpr.dll is no known DLL, and a program that imports it would be started
// with whatever "mpr.dll" lies beside it.
FARPROC mprExport(UniqueModule& mpr, const char* name) {
    // The module belongs to the caller, whose `mpr` must outlive every call through the returned
    // pointer.
    mpr = loadSystemLibrary(L"mpr.dll");
    return mpr ? dllLoadApi.getProcAddress(mpr.get(), name) : nullptr;
}

DWORD realUniversalName(const UnicodeString& path, UnicodeString& universal) {
    UniqueModule mpr;
    auto get = exportAs<GetUniversalNameFn>(mprExport(mpr, "WNetGetUniversalNameW"));
    if (!get) return ERROR_NOT_SUPPORTED;
    DWORD size = 1024;
    std::vector<BYTE> buffer(size);
    DWORD result = get(path.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
    if (result == ERROR_MORE_DATA) {
        // The failed call left the needed size in `size`, in bytes here but in characters for
        // WNetGetConnectionW below.
        buffer.resize(size);
        result = get(path.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
    }
    if (result != NO_ERROR) return result;
    const wchar_t* name = reinterpret_cast<UNIVERSAL_NAME_INFOW*>(buffer.data())->lpUniversalName;
    if (!name) return ERROR_NOT_CONNECTED;
    // The name lies inside `buffer`, so it is copied out before the buffer is freed.
    universal = name;
    return NO_ERROR;
}

DWORD realConnection(const UnicodeString& drive, UnicodeString& remote) {
    UniqueModule mpr;
    auto get = exportAs<GetConnectionFn>(mprExport(mpr, "WNetGetConnectionW"));
    if (!get) return ERROR_NOT_SUPPORTED;
    DWORD size = MAX_PATH;
    std::vector<wchar_t> buffer(size);
    DWORD result = get(drive.c_str(), buffer.data(), &size);
    if (result == ERROR_MORE_DATA) {
        buffer.resize(size);
        result = get(drive.c_str(), buffer.data(), &size);
    }
    if (result == NO_ERROR) remote = buffer.data();
    return result;
}

bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

const NetworkPathApi realNetworkPathApi = {::GetDriveTypeW, realUniversalName, realConnection};
NetworkPathApi networkPathApi = realNetworkPathApi;

UnicodeString universalPath(const UnicodeString& path) {
    // UNC and relative paths leave here without a system call, while a bare "Z:" goes on.
    if (path.size() < 2 || !isDriveLetter(path[0]) || path[1] != L':') return path;
    const UnicodeString drive = path.substr(0, 2);
    if (networkPathApi.getDriveType((drive + L"\\").c_str()) != DRIVE_REMOTE) return path;
    UnicodeString universal;
    DWORD result = networkPathApi.getUniversalName(path, universal);
    if (result == NO_ERROR && !universal.empty()) return universal;
    // Not every network provider answers the first question; the drive's
    // connection with the rest of the path is the same name.
    UnicodeString remote;
    result = networkPathApi.getConnection(drive, remote);
    if (result == NO_ERROR && !remote.empty()) {
        UnicodeString rest = path.substr(2);
        // "Z:docs" on \\srv\pub becomes \\srv\pub\docs, as "Z:\docs" does.
        if (!rest.empty() && rest[0] != L'\\') rest = L"\\" + rest;
        // Keeps a remote name that ends in a backslash from doubling it.
        if (!remote.empty() && remote[remote.size() - 1] == L'\\' && !rest.empty()) rest = rest.substr(1);
        return remote + rest;
    }
    traceLog(L"universalPath():no network name for " + path, 0);
    return path;
}
