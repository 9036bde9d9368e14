// The user's name as the platform gives it, played for one scope through the
// preparation's seam (preparationPlatform.getUserName), for the tests of the
// preparation and of the wizard that shows its default folder.
#pragma once

#include <windows.h>

#include <string>

#include "install/preparation.h"
#include "playedSeam.h"

struct UserNameSeam : PlayedSeam<PreparationPlatform> {
    explicit UserNameSeam(BOOL(WINAPI* fake)(LPWSTR, LPDWORD)) : PlayedSeam(preparationPlatform) {
        preparationPlatform.getUserName = fake;
    }
};

inline DWORD lastSizeOffered = 0;

inline BOOL WINAPI nameTooLong(LPWSTR, LPDWORD size) {
    lastSizeOffered = *size;
    *size = 120;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
}

// The name as the platform gives it to this process.
inline std::wstring platformUserName() {
    wchar_t name[256] = {};
    DWORD size = 256;
    GetUserNameW(name, &size);
    return name;
}
