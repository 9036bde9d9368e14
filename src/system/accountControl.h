// Which start-up branch a Windows version takes: the elevated relaunch on the
// versions with user account control, the old branch before them.
#pragma once
#include <windows.h>

// True for the relaunch branch: a version code above 105, or an NT version of
// 6 or later that the classification leaves at 0. Without a supportedOS list
// in the manifest, Windows 8 and every later version report 6.2, which the
// table does not know; they have user account control all the same.
bool takesRelaunchBranch(int versionCode, DWORD platformId, DWORD majorVersion);

// The same for the running Windows, as GetVersionExW reports it.
bool runningWindowsTakesRelaunchBranch(int versionCode);
