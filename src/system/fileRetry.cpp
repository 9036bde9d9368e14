#include "system/fileRetry.h"

#include "system/trace.h"
#include "vcl/SysUtils.hpp"

// Scanners usually let go within tens of milliseconds, so the first tries
// come quickly; holds of a second and a half have been seen on new files,
// and the doubling reaches well past that. Much more than five seconds would
// leave the wizard looking hung before it asks the user.
const DWORD fileRetryPauses[] = {50, 100, 200, 400, 800, 1600, 2000, 0};

namespace {
void sleepFor(DWORD milliseconds) { Sleep(milliseconds); }
}  // namespace

void (*fileRetryPause)(DWORD milliseconds) = sleepFor;

bool fileInUseError(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

bool fileErrorIsPassing(DWORD error, bool writtenByThisRun) {
    return fileInUseError(error) || (writtenByThisRun && error == ERROR_ACCESS_DENIED);
}

bool retryFileOperation(CallableRef<BOOL()> operation, bool writtenByThisRun, DWORD& error) {
    for (const DWORD* pause = fileRetryPauses;; ++pause) {
        if (operation()) return true;
        error = GetLastError();
        if (*pause == 0 || !fileErrorIsPassing(error, writtenByThisRun)) return false;
        fileRetryPause(*pause);
    }
}

bool deleteFileRetrying(const std::wstring& path, bool writtenByThisRun, DWORD& error) {
    return retryFileOperation(
        [&]() -> BOOL {
            if (DeleteFileW(path.c_str())) return TRUE;
            const DWORD e = GetLastError();
            if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return TRUE;
            SetLastError(e);
            return FALSE;
        },
        writtenByThisRun, error);
}

Removal removeNowOrAtRestart(const std::wstring& path, CallableRef<bool()> restartDeletionSafe) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Removal::removed;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    DWORD error = 0;
    if (deleteFileRetrying(path, false, error)) return Removal::removed;
    if (fileInUseError(error) && restartDeletionSafe() &&
        MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        return Removal::atRestart;
    traceLog(L"cannot remove " + path + L": error " + UIntToStr(error), 0);
    return Removal::stays;
}
