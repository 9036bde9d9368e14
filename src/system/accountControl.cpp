#include "system/accountControl.h"

bool takesRelaunchBranch(int versionCode, DWORD platformId, DWORD majorVersion) {
    if (versionCode > 105) return true;
    return versionCode == 0 && platformId == VER_PLATFORM_WIN32_NT && majorVersion >= 6;
}

bool runningWindowsTakesRelaunchBranch(int versionCode) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // A failed query leaves the record cleared: no platform, the old branch.
    if (!GetVersionExW(&info)) info = OSVERSIONINFOW{};
    return takesRelaunchBranch(versionCode, info.dwPlatformId, info.dwMajorVersion);
}
