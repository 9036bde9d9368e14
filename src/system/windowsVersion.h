// Classification of the Windows version into one code.
#pragma once
#include <windows.h>

// The code of the running Windows; 0 when the version is not classified or
// cannot be read.
int getWindowsVersionCode();

// The classification table alone: platform id, major, minor and build number
// (only its low 16 bits count) to the code.
int classifyWindowsVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build);

// The version query goes through this pointer so that tests can answer it;
// it is GetVersionExW otherwise.
using GetVersionExFn = BOOL(WINAPI*)(LPOSVERSIONINFOW);
extern GetVersionExFn versionQuery;
