// Whether this process is elevated, asked in both ways that the program
// asks it: the start-up's probe (an administrator, and whether a limited
// token's), and the token's elevation (whether what the user starts, and the
// guard of a second setup, must go another way); and the elevated relaunch.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include "vcl/System.hpp"

// Asks about the current process's token: its elevation type (1 default,
// 2 full, 3 limited) and whether its user is in the Administrators group.
// Nonzero on success. Which out-value is written depends on the path:
//   token not opened:          0, neither written;
//   type 3 (limited):          the linked token's membership decides the
//                              flag; 0 when the membership test fails;
//   other types:               1, the flag from IsUserAnAdmin;
//   no elevation type at all:  the flag from IsUserAnAdmin, type untouched.
int GetProcessElevation(int* pElevationType, int* pIsAdmin);

// What the elevation probe (GetProcessElevation) says about this process.
struct Elevation {
    bool administrator = false;
    bool limited = false;  // a limited token whose linked token is an administrator's
    // Administrator rights in force: an elevated token, SYSTEM, or an
    // administrator without user account control.
    bool inForce() const { return administrator && !limited; }
};
Elevation probeElevation();

// True when this process runs with a full (elevated) token: an elevated
// administrator, or SYSTEM. False where the platform has no elevation (XP),
// where the probe still finds an administrator.
bool processIsElevated();
// Its token query. Wine's tokens are all an elevated administrator's, so
// tests play each kind of process through it.
extern bool (*processElevatedQuery)();
// The same of another process (the desktop's shell) opened with query
// rights; false where its token cannot be read.
bool processTokenIsElevated(HANDLE process);

// Starts `exeName` (default: this program) through the shell's "runas" verb
// in its own folder, with the five argument words joined by single blanks,
// unquoted (defaults: second paramStr version user environ). Each empty
// argument takes its default. True when the shell accepted the start; the new
// process is not waited for.
bool runElevated(UnicodeString exeName, UnicodeString param1, UnicodeString param2,
                 UnicodeString param3, UnicodeString param4, UnicodeString param5);

// How an elevated copy that was waited for ended.
enum class ElevatedRun {
    finished,  // the copy ran and ended; its exit code is in `exitCode`
    refused,   // the user declined the elevation prompt (ERROR_CANCELLED)
    failed,    // the shell could not start it
};

// Starts `exeName` through "runas" in its own folder with `params` as given,
// without any window of the shell's own (no error box: nobody may be there to
// close it), and waits until the copy has ended.
ElevatedRun runElevatedAndWait(const UnicodeString& exeName, const UnicodeString& params, DWORD* exitCode);

// The platform calls of both operations. Real tokens cannot be made to take
// the other paths on demand, so tests swap these for scripted ones.
struct ElevationApi {
    BOOL(WINAPI* openProcessToken)(HANDLE process, DWORD access, PHANDLE token);
    BOOL(WINAPI* getTokenInformation)(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info,
                                      DWORD size, PDWORD returned);
    BOOL(WINAPI* createWellKnownSid)(WELL_KNOWN_SID_TYPE type, PSID domain, PSID sid, DWORD* size);
    BOOL(WINAPI* checkTokenMembership)(HANDLE token, PSID sid, PBOOL isMember);
    BOOL(WINAPI* isUserAnAdmin)();
    BOOL(WINAPI* shellExecuteEx)(SHELLEXECUTEINFOW* info);
    DWORD(WINAPI* waitForSingleObject)(HANDLE handle, DWORD milliseconds);
    BOOL(WINAPI* getExitCodeProcess)(HANDLE process, LPDWORD exitCode);
};
extern const ElevationApi realElevationApi;
extern ElevationApi elevationApi;
