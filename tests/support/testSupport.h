// Small helpers shared by unit and end-to-end tests.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "utf8.h"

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
// The folder's path with one trailing backslash.
std::wstring withBackslash(std::wstring folder);
// Makes a folder and every missing folder above it.
bool makeFolder(const std::wstring& path);
bool exists(const std::wstring& path);
// Deletes a folder tree; missing is fine.
void removeTree(const std::wstring& path);
std::string readFileBytes(const std::wstring& path);
// Names in one line, for failure messages; " | " because names hold blanks.
std::string joined(const std::vector<std::wstring>& names);
bool writeFileBytes(const std::wstring& path, const std::string& bytes);

// The names directly in `folder` (with a trailing backslash or without),
// without "." and "..", sorted.
std::vector<std::wstring> listFolder(const std::wstring& folder);
// Every file and folder below `root` (a folder with a trailing backslash),
// relative to it; folders end in a backslash. Sorted.
std::vector<std::wstring> listTree(const std::wstring& root);

// What a file that no one may read shows as in a snapshot, where asked for:
// a file that a test holds open without read sharing.
enum class HeldFiles { read, markHeld };
// Every file below `root` (as for listTree) with its bytes, folders with
// none, sorted: what "byte for byte" compares. With HeldFiles::markHeld a
// file that cannot be opened for reading shows as "(held)" instead of as
// empty.
using TreeSnapshot = std::vector<std::pair<std::wstring, std::string>>;
TreeSnapshot snapshotTree(const std::wstring& root, HeldFiles held = HeldFiles::read);

// The "key=value" lines of a record that a fixture program wrote (UTF-16LE,
// one per line), by key.
using Record = std::map<std::wstring, std::wstring>;
Record parseRecord(const std::string& bytes);
