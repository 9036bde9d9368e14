// Small helpers shared by unit and end-to-end tests.
#pragma once
#include <windows.h>

#include <string>

// The program is built against Windows XP's headers, which lack these Vista
// functions; the tests run where they exist.
#if _WIN32_WINNT < 0x0600
extern "C" {
__declspec(dllimport) LSTATUS WINAPI RegDeleteTreeW(HKEY key, LPCWSTR subKey);
__declspec(dllimport) LSTATUS WINAPI RegDeleteKeyValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName);
__declspec(dllimport) int WINAPI CompareStringOrdinal(LPCWCH a, int aLength, LPCWCH b, int bLength, BOOL ignoreCase);
__declspec(dllimport) BOOL WINAPI QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR name, PDWORD size);
}
#ifndef PROCESS_QUERY_LIMITED_INFORMATION
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#endif
#endif

// A host (Linux) path as Wine sees it: "/a/b" becomes "Z:\a\b".
std::wstring hostPathToWindows(const std::string& hostPath);
// The build tree and the source tree, as Windows paths.
std::wstring buildDir();
std::wstring sourceDir();
// A fresh, empty folder for one test below the Windows temp folder; the name
// includes `tag` and the process id. Any earlier folder of that name is
// removed first.
std::wstring freshTempDir(const std::wstring& tag);
// Deletes a folder tree; missing is fine.
void removeTree(const std::wstring& path);
std::string readFileBytes(const std::wstring& path);
// UTF-8, for failure messages: umlauts and the like stay readable.
std::string narrow(const std::wstring& text);
bool writeFileBytes(const std::wstring& path, const std::string& bytes);
