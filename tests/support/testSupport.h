// Small helpers shared by unit and end-to-end tests.
#pragma once
#include <string>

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
