/*
 * Turns the platform's version record into one code: getWindowsVersionCode fills the record
 * through versionQuery, in two steps on NT 5 and later, and classifyWindowsVersion maps its four
 * numbers by fixed rules, with 0 for whatever no rule matches.
 */
#include "system/windowsVersion.h"

#include <cstring>

#ifndef VER_PLATFORM_WIN32_CE
#define VER_PLATFORM_WIN32_CE 3
#endif

GetVersionExFn versionQuery = ::GetVersionExW;

int classifyWindowsVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build) {
    // Windows 9x repeats major and minor in the high word: 0x040A07CE is cut to 1998, which under
    // 4.10 gives code 5.
    build &= 0xFFFF;
    if (platformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (major != 4) return 0;
        if (minor < 10) {
            if (build == 950) return 2;
            if (build >= 951 && build <= 1080) return 3;
            if (build > 1080) return 4;
            return 0;
        }
        if (minor == 10) {
            if (build == 1998) return 5;
            if (build >= 1999 && build <= 2182) return 6;
            if (build >= 2183) return 7;
            return 0;
        }
        if (minor == 90) return 8;
        return 0;
    }
    if (platformId == VER_PLATFORM_WIN32_NT) {
        if (major == 3 && minor == 51) return 102;
        if (major == 4 && minor == 0) return 103;
        if (major == 5 && minor == 0) return 104;
        if (major == 5 && minor == 1) return 105;
        if (major == 5 && minor == 2) return 106;
        if (major == 6 && minor == 0) return 107;
        if (major == 6 && minor == 1) return 401;
        if (major == 7 && minor == 1) return 502;
        // Every major from 8 up shares this code, so 10.0 gives 550 whatever its build.
        if (major >= 8) return 550;
        return 0;
    }
    if (platformId == VER_PLATFORM_WIN32_CE) return 202;
    return 0;
}

int getWindowsVersionCode() {
    OSVERSIONINFOEXW info;
    std::memset(&info, 0, sizeof info);
    // The plain record's size goes first, since older systems refuse the extended one; the larger
    // buffer serves both queries.
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    auto* plain = reinterpret_cast<OSVERSIONINFOW*>(&info);
    if (versionQuery(plain) && info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 5) {
        // The extended record; its result is not needed, a failure leaves
        // the record cleared and so unclassified.
        std::memset(&info, 0, sizeof info);
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
        versionQuery(plain);
    }
    return classifyWindowsVersion(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion,
                                  info.dwBuildNumber);
}
