// Paths on a mapped network drive, as an elevated copy of the program can
// use them: an elevated process has a logon session of its own, which does
// not see the drive letters that the user mapped.
#pragma once
#include <windows.h>

#include "vcl/System.hpp"

// The UNC form ("\\server\share\folder") of `path` when it begins with the
// letter of a network drive; every other path unchanged, and so is one whose
// network name cannot be read. The network functions come from mpr.dll,
// loaded by full path only for a path on a network drive.
UnicodeString universalPath(const UnicodeString& path);

// The platform calls. Wine maps no network drives: tests play them.
struct NetworkPathApi {
    UINT(WINAPI* getDriveType)(LPCWSTR root);
    // WNetGetUniversalNameW with UNIVERSAL_NAME_INFO_LEVEL; NO_ERROR or a code.
    DWORD (*getUniversalName)(const UnicodeString& path, UnicodeString& universal);
    // WNetGetConnectionW for "X:"; NO_ERROR or a code.
    DWORD (*getConnection)(const UnicodeString& drive, UnicodeString& remote);
};
extern const NetworkPathApi realNetworkPathApi;
extern NetworkPathApi networkPathApi;
