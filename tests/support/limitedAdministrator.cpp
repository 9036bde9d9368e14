// Linked only into a test build of the program: the elevation probe finds a
// limited token whose linked token belongs to an administrator, as for an
// administrator under user account control before the prompt. Wine's token
// is always a full one, so this is the only way to reach the relaunch of an
// unattended run end to end.
#include "system/elevation.h"

namespace {

BOOL WINAPI limitedType(HANDLE, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD size, PDWORD returned) {
    if (infoClass == TokenElevationType && size >= sizeof(TOKEN_ELEVATION_TYPE)) {
        *static_cast<TOKEN_ELEVATION_TYPE*>(info) = TokenElevationTypeLimited;
        if (returned) *returned = sizeof(TOKEN_ELEVATION_TYPE);
        return TRUE;
    }
    SetLastError(ERROR_NO_TOKEN);
    return FALSE;
}

BOOL WINAPI linkedIsAdmin(HANDLE, PSID, PBOOL isMember) {
    *isMember = TRUE;
    return TRUE;
}

struct Install {
    Install() {
        elevationApi.getTokenInformation = limitedType;
        elevationApi.checkTokenMembership = linkedIsAdmin;
    }
} install;

}  // namespace
