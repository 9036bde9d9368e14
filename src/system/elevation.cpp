#include "system/elevation.h"

#include <shlobj.h>

#include "system/Handles.h"
#include "system/SystemLibrary.h"
#include "system/trace.h"

const ElevationApi realElevationApi = {
    ::OpenProcessToken, ::GetTokenInformation, ::CreateWellKnownSid,
    ::CheckTokenMembership, ::IsUserAnAdmin, ::ShellExecuteExW,
    ::WaitForSingleObject, ::GetExitCodeProcess,
};
ElevationApi elevationApi = realElevationApi;

namespace {

bool ownTokenIsElevated() { return processTokenIsElevated(GetCurrentProcess()); }

// The platform's maximum size of a security identifier, in bytes.
constexpr DWORD kMaxSidBytes = 68;
static_assert(kMaxSidBytes == SECURITY_MAX_SID_SIZE, "SECURITY_MAX_SID_SIZE");

[[maybe_unused]] const wchar_t* yesNo(BOOL flag) { return flag ? L"true" : L"false"; }

#define trace(line) traceLog(line, 0)

// The "runas" start of `exeName` in its own folder (after the elevated
// relaunch the copy's current folder is the program's). `folder` must outlive
// the structure, which points into it.
SHELLEXECUTEINFOW runasStart(const UnicodeString& exeName, const UnicodeString& params, UnicodeString& folder,
                             ULONG mask) {
    size_t cut = exeName.find_last_of(L"\\:");
    folder = cut == UnicodeString::npos ? UnicodeString() : exeName.substr(0, cut + 1);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
#ifndef _WIN64
    static_assert(sizeof(SHELLEXECUTEINFOW) == 60, "32-bit SHELLEXECUTEINFOW is 60 bytes");
#endif
    info.fMask = mask;
    info.hwnd = nullptr;
    info.lpVerb = L"runas";
    info.lpFile = exeName.c_str();
    info.lpParameters = params.c_str();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    return info;
}

// Membership of the Administrators group in the token linked to a limited
// one. True when the test itself succeeded; the answer goes to `isMember`.
bool linkedTokenIsAdmin(HANDLE token, PSID administrators, BOOL* isMember) {
    TOKEN_LINKED_TOKEN linked{};
    linked.LinkedToken = nullptr;
#ifndef _WIN64
    static_assert(sizeof linked == 4, "32-bit TOKEN_LINKED_TOKEN is 4 bytes");
#endif
    DWORD returned = 0;
    // Not tested: without a linked token the membership test below looks at
    // the caller's own token.
    elevationApi.getTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &returned);
    UniqueHandle linkedToken(linked.LinkedToken);
    return elevationApi.checkTokenMembership(linkedToken.get(), administrators, isMember) != FALSE;
}

}  // namespace

int GetProcessElevation(int* pElevationType, int* pIsAdmin) {
    trace(L"GetProcessElevation():start");
    HANDLE opened = nullptr;
    if (!elevationApi.openProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) {
        trace(L"GetProcessElevation():OpenProcessToken() returned false");
        return 0;
    }
    UniqueHandle token(opened);

    int result = 0;
    // Queried into a local, so that a failed query leaves the caller's value.
    TOKEN_ELEVATION_TYPE elevationType{};
    DWORD returned = 0;
    if (elevationApi.getTokenInformation(token.get(), TokenElevationType, &elevationType,
                                         sizeof elevationType, &returned)) {
        *pElevationType = static_cast<int>(elevationType);
        trace(L"GetProcessElevation():GetTokenInformation() returned true");
        BYTE administrators[kMaxSidBytes] = {};
        DWORD sidSize = kMaxSidBytes;
        elevationApi.createWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize);
        if (elevationType == TokenElevationTypeLimited) {
            trace(L"GetProcessElevation():pElevationType == TokenElevationTypeLimited");
            BOOL isMember = FALSE;
            if (linkedTokenIsAdmin(token.get(), administrators, &isMember)) {
                *pIsAdmin = isMember;
                trace(UnicodeString(L"GetProcessElevation():CheckTokenMembership() is true, pIsAdmin=") +
                      yesNo(isMember));
                result = 1;
            }
        } else {
            trace(L"GetProcessElevation():pElevationType() != TokenElevationTypeLimited");
            *pIsAdmin = elevationApi.isUserAnAdmin();
            trace(UnicodeString(L"GetProcessElevation():IsUserAnAdmin() is ") + yesNo(*pIsAdmin));
            result = 1;
        }
    } else {
        trace(L"GetProcessElevation():GetTokenInformation() returned false");
        *pIsAdmin = elevationApi.isUserAnAdmin();
        trace(UnicodeString(L"GetProcessElevation():IsUserAnAdmin() is ") + yesNo(*pIsAdmin));
        result = *pIsAdmin;
    }
    token.reset();
    trace(UnicodeString(L"GetProcessElevation():return ") + yesNo(result));
    return result;
}

Elevation probeElevation() {
    // 0, not 3: a token without an elevation type (no user account control)
    // must not count as a limited one.
    int elevationType = 0;
    int isAdmin = 0;
    int result = GetProcessElevation(&elevationType, &isAdmin);
    Elevation e;
    e.administrator = result != 0 && isAdmin != 0;
    e.limited = elevationType == 3;  // TokenElevationTypeLimited
    return e;
}

bool processTokenIsElevated(HANDLE process) {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &opened)) return false;
    UniqueHandle token(opened);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    // XP has no such token class: the query fails, and nothing is elevated.
    return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

bool (*processElevatedQuery)() = ownTokenIsElevated;

bool processIsElevated() { return processElevatedQuery(); }

bool runElevated(UnicodeString exeName, UnicodeString param1, UnicodeString param2,
                 UnicodeString param3, UnicodeString param4, UnicodeString param5) {
    trace(L"");
    if (exeName.empty()) exeName = ownExecutablePath();  // the application's ExeName: its module path
    if (param1.empty()) param1 = L"second";
    if (param2.empty()) param2 = L"paramStr";
    if (param3.empty()) param3 = L"version";
    if (param4.empty()) param4 = L"user";
    if (param5.empty()) param5 = L"environ";
    UnicodeString params = param1 + L" " + param2 + L" " + param3 + L" " + param4 + L" " + param5;
    trace(L"runElevated():start, exename = " + exeName);
    trace(L"runElevated():start, params  = " + params);

    UnicodeString folder;
    // No process handle; the shell may show its own error boxes.
    SHELLEXECUTEINFOW info = runasStart(exeName, params, folder, 0);
    if (elevationApi.shellExecuteEx(&info)) {
        trace(L"runElevated():return true");
        return true;
    }
    // Read before tracing: a trace observer may touch the last error.
    DWORD error = GetLastError();
    trace(L"runElevated():ShellExecuteEx() return false");
    if (error == ERROR_CANCELLED)
        trace(L"runElevated():The user refused to allow privileges elevation");
    else if (error == ERROR_FILE_NOT_FOUND)
        trace(L"runElevated():The file defined by lpFile was not found and an error message popped up");
    return false;
}

ElevatedRun runElevatedAndWait(const UnicodeString& exeName, const UnicodeString& params, DWORD* exitCode) {
    trace(L"runElevatedAndWait():start, exename = " + exeName);
    trace(L"runElevatedAndWait():start, params  = " + params);
    UnicodeString folder;
    // NOASYNC: the start is complete when the call returns, with its handle.
    SHELLEXECUTEINFOW info =
        runasStart(exeName, params, folder, SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC);
    if (!elevationApi.shellExecuteEx(&info)) {
        DWORD error = GetLastError();
        trace(L"runElevatedAndWait():ShellExecuteEx() return false");
        return error == ERROR_CANCELLED ? ElevatedRun::refused : ElevatedRun::failed;
    }
    UniqueHandle copy(info.hProcess);
    // The shell may hand over to a process that already runs (no handle):
    // then there is nothing to wait for and no code to pass on.
    if (!copy) {
        trace(L"runElevatedAndWait():no process handle");
        return ElevatedRun::failed;
    }
    DWORD code = 0;
    if (elevationApi.waitForSingleObject(copy.get(), INFINITE) != WAIT_OBJECT_0 ||
        !elevationApi.getExitCodeProcess(copy.get(), &code)) {
        trace(L"runElevatedAndWait():the copy's end could not be read");
        return ElevatedRun::failed;
    }
    *exitCode = code;
    trace(L"runElevatedAndWait():return, exit code of the copy read");
    return ElevatedRun::finished;
}
