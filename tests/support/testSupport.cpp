/*
 * Gives tests their file-system footing: it maps host paths to Wine's drive, makes and deletes
 * scratch folders, reads and writes whole files, and turns folder trees or records into sorted
 * values that compare directly. Both listings and the snapshot go through one recursive walk that
 * hands names to a callback, and the snapshot fetches contents with the same reader the tests use.
 * Paths are joined by plain concatenation, so a root needs its trailing backslash, which the temp
 * folder's path already has.
 */
#include "testSupport.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>

std::wstring hostPathToWindows(const std::string& hostPath) {
    std::wstring out = L"Z:";
    // The step through unsigned char keeps a byte above 0x7F from being sign-extended: 0xE4
    // becomes 0x00E4, not 0xFFE4.
    for (char c : hostPath) out += (c == '/') ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

std::wstring buildDir() { return hostPathToWindows(ARVEX_BUILD_DIR); }
std::wstring sourceDir() { return hostPathToWindows(ARVEX_SOURCE_DIR); }

void removeTree(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    std::wstring from = path + L'\0';  // double-zero terminated
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // Without these flags the shell could stop an unattended test with a confirmation or progress
    // window.
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// False also when the folder already exists, since the shell then answers ERROR_ALREADY_EXISTS.
bool makeFolder(const std::wstring& path) {
    return SHCreateDirectoryExW(nullptr, path.c_str(), nullptr) == ERROR_SUCCESS;
}

std::wstring freshTempDir(const std::wstring& tag) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // ctest runs each test case as a process of its own, two at a time, so the
    // name carries the process id: cases of one fixture must not share it.
    std::wstring dir = std::wstring(temp) + L"arvex-test-" + tag + L"-" + std::to_wstring(GetCurrentProcessId());
    // Process ids get reused, so a folder left by an earlier run can have this name, and
    // CreateDirectoryW would not empty it.
    removeTree(dir);
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir + L"\\";
}

std::string readFileBytes(const std::wstring& path) {
    // Sharing delete too: fixtures write their records under another name and
    // rename them, and the renaming process holds the file open with delete
    // access for a moment after the new name appears.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened gives the same result as an empty one; callers that care must
    // check separately, as snapshotTree does.
    if (f == INVALID_HANDLE_VALUE) return std::string();
    std::string out;
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
    CloseHandle(f);
    return out;
}

bool writeFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(f);
    // A write that stopped short counts as failure, even if the call itself succeeded.
    return ok && n == bytes.size();
}


std::string joined(const std::vector<std::wstring>& names) {
    std::string out;
    for (const std::wstring& name : names) out += narrow(name) + " | ";
    return out;
}

namespace {

// Calls `visit` with every entry below `root + sub`, relative to `root`;
// folders end in a backslash and are entered when `deep`.
void walk(const std::wstring& root, const std::wstring& sub, bool deep,
          const std::function<void(const std::wstring& name, bool folder)>& visit) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((root + sub + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        // Entering "." or ".." would make a deep walk recurse without end or leave the root.
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A folder is reported before its contents: with sub "a\", the folder "b" is visited
            // as "a\b\", then its file as "a\b\c.txt".
            visit(sub + name + L"\\", true);
            if (deep) walk(root, sub + name + L"\\", deep, visit);
        } else {
            visit(sub + name, false);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

}  // namespace

std::wstring withBackslash(std::wstring folder) {
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    return folder;
}

std::vector<std::wstring> listFolder(const std::wstring& folder) {
    std::vector<std::wstring> names;
    walk(withBackslash(folder), L"", false, [&](const std::wstring& name, bool isFolder) {
        names.push_back(isFolder ? name.substr(0, name.size() - 1) : name);
    });
    // The order in which the search returns names depends on the file system, so sorting makes
    // results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::wstring> listTree(const std::wstring& root) {
    std::vector<std::wstring> names;
    walk(root, L"", true, [&](const std::wstring& name, bool) { names.push_back(name); });
    std::sort(names.begin(), names.end());
    return names;
}

TreeSnapshot snapshotTree(const std::wstring& root, HeldFiles held) {
    TreeSnapshot out;
    walk(root, L"", true, [&](const std::wstring& name, bool folder) {
        if (folder) {
            // The trailing backslash in the name tells a folder from an empty file, as both carry
            // no bytes.
            out.push_back({name, std::string()});
            return;
        }
        if (held == HeldFiles::markHeld) {
            // This probe shares reading only, so a file that another handle has open for writing
            // is marked as held too.
            HANDLE f = CreateFileW((root + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
            if (f == INVALID_HANDLE_VALUE) {
                out.push_back({name, "(held)"});
                return;
            }
            CloseHandle(f);
        }
        out.push_back({name, readFileBytes(root + name)});
    });
    std::sort(out.begin(), out.end());
    return out;
}

Record parseRecord(const std::string& bytes) {
    // An odd last byte is dropped: 5 bytes give 2 characters.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::copy_n(reinterpret_cast<const wchar_t*>(bytes.data()), text.size(), &text[0]);
    Record r;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        // A last line without a line feed still counts: in "a=1\nb=2" the second search finds
        // none, end becomes 7, and start 8 ends the loop.
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(start, end - start);
        const size_t eq = line.find(L'=');
        // Only the first "=" splits, so "a=b=c" stores "b=c" under "a"; a repeated key keeps its
        // last value, and lines without "=" are skipped.
        if (eq != std::wstring::npos) r[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return r;
}
