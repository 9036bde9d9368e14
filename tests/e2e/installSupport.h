// Shared steps of the installation run's end-to-end tests: the run's log and
// box texts, the product files and their stand-in sources, the folders a run
// writes to, and a fixture that leaves none of them behind.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "profileReader.h"
#include "wizardSupport.h"

namespace inst {

using e2e::App;
using wiz::narrow;

// A catalogue text in the language of this session's locale.
inline std::wstring runMsg(int number) { return wiz::msg(number); }

inline const std::wstring kCompany = L"Pelko IT Solutions LTD";
inline const std::wstring kDescription = L"Pelko IT Solutions LTD Arvex CAD software for ProgeCAD 2013";
inline constexpr WORD kCtrlShiftF8 = 0x0377;

// One product file: where it lands and the file it was made from.
struct ProductFile {
    std::wstring name;  // relative to its target folder
    bool inDocuments;   // else in the installation folder
    std::wstring source;
};

// The seven product files in extraction order, with their sources as the
// build recorded them (<build>\payload\payloadSources.h: host paths).
inline const std::vector<ProductFile>& productFiles() {
    static const std::vector<ProductFile> files = [] {
        std::vector<ProductFile> out = {
            {L"tolva.dll", false, {}},           {L"tolvaPrefs.dll", false, {}},
            {L"Arvex.exe", false, {}},           {L"ArvexUninst.exe", false, {}},
            {L"support\\kerfset.shx", false, {}}, {L"support\\arvex.lin", false, {}},
            {L"TolvaDllDB.sqlite", true, {}},
        };
        const std::string header = readFileBytes(e2e::programTree() + L"\\payload\\payloadSources.h");
        size_t pos = header.find("arvexPayloadSourceFiles");
        for (ProductFile& f : out) {
            size_t open = pos == std::string::npos ? pos : header.find("\"/", pos);
            if (open == std::string::npos) break;
            size_t close = header.find('"', open + 1);
            f.source = hostPathToWindows(header.substr(open + 1, close - open - 1));
            pos = close + 1;
        }
        return out;
    }();
    return files;
}

// The build's compressed stream of a product file (<build>\payload\<id>.z).
inline std::string productStream(const std::wstring& id) {
    return readFileBytes(e2e::programTree() + L"\\payload\\" + id + L".z");
}

inline std::wstring withBackslash(std::wstring path) {
    if (path.empty() || path.back() != L'\\') path += L'\\';
    return path;
}

inline bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The folders of one run, as the shell names them to this process.
struct RunFolders {
    std::wstring documents;    // trailing backslash
    std::wstring startMenu;    // the program group, no trailing backslash
    std::wstring desktopLink;  // full path of the desktop shortcut
};

inline RunFolders runFolders(bool allUsers) {
    const std::wstring levels = kCompany + L"\\Arvex";
    RunFolders f;
    f.documents = wiz::shellFolder(allUsers ? CSIDL_COMMON_DOCUMENTS : CSIDL_PERSONAL) + levels + L"\\";
    f.startMenu = wiz::shellFolder(allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + levels;
    f.desktopLink = wiz::shellFolder(allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY) + L"Arvex.lnk";
    return f;
}

// Every file below `root` (a folder with a trailing backslash), relative to
// it; folders end in a backslash. Sorted.
inline std::vector<std::wstring> listTree(const std::wstring& root, const std::wstring& sub = L"") {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((root + sub + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return out;
    do {
        std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(sub + name + L"\\");
            for (auto& inner : listTree(root, sub + name + L"\\")) out.push_back(inner);
        } else {
            out.push_back(sub + name);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string joined(const std::vector<std::wstring>& names) {
    std::string out;
    for (const auto& n : names) out += narrow(n) + " | ";
    return out;
}

// The log pane's text for these lines, each one appended as the run does.
inline std::wstring logText(const std::vector<std::wstring>& lines) {
    std::wstring out;
    for (const auto& l : lines) out += l + L"\r\n";
    return out;
}

// The twenty lines of a run in which everything succeeds.
inline std::vector<std::wstring> successLog(const std::wstring& installDir, const std::wstring& documents) {
    std::vector<std::wstring> lines;
    auto file = [&](const std::wstring& path) {
        lines.push_back(runMsg(21) + path);
        lines.push_back(runMsg(22));
    };
    for (const ProductFile& f : productFiles()) file((f.inDocuments ? documents : installDir) + f.name);
    file(installDir + L"arvex.ini");
    file(documents + L"arvex.ini");
    file(documents + L"arvex.lsp");
    return lines;
}

// The text as the ANSI code page holds it; "?" marks what does not fit.
inline std::string ansi(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// The platform's reason text for a failed creation of `path` as a new file,
// as FormatMessage gives it without its line end.
inline std::wstring createFileReason(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        CloseHandle(f);
        return L"<the file could be created>";
    }
    DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    return text;
}

// Points the current user's documents and desktop folders at `root`'s
// sub-folders Documents and Desktop while it lives. In the test prefix both
// are links to the host user's home folder, which every Wine session on the
// machine shares; per-user runs must not write there.
class UserFoldersRedirect {
public:
    explicit UserFoldersRedirect(const std::wstring& root) {
        const std::pair<const wchar_t*, const wchar_t*> folders[] = {{L"Personal", L"Documents"},
                                                                     {L"Desktop", L"Desktop"}};
        for (const auto& [name, sub] : folders) {
            const std::wstring folder = root + L"\\" + sub;
            CreateDirectoryW(folder.c_str(), nullptr);
            // The shell reads "User Shell Folders"; "Shell Folders" is its
            // cache for older readers, kept in step.
            for (const wchar_t* key : {kUserShellFolders, kShellFolders}) {
                saved_.push_back({key, name, read(key, name)});
                e2e::regSetString(HKEY_CURRENT_USER, key, name, folder);
            }
        }
    }
    ~UserFoldersRedirect() {
        for (const Saved& s : saved_) {
            if (s.value)
                e2e::regSetString(HKEY_CURRENT_USER, s.key, s.name, s.value->second, s.value->first);
            else
                RegDeleteKeyValueW(HKEY_CURRENT_USER, s.key, s.name);
        }
    }
    UserFoldersRedirect(const UserFoldersRedirect&) = delete;
    UserFoldersRedirect& operator=(const UserFoldersRedirect&) = delete;

private:
    static constexpr const wchar_t* kUserShellFolders =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    static constexpr const wchar_t* kShellFolders =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    using Value = std::optional<std::pair<DWORD, std::wstring>>;
    struct Saved {
        const wchar_t* key;
        const wchar_t* name;
        Value value;
    };
    static Value read(const wchar_t* key, const wchar_t* name) {
        wchar_t data[MAX_PATH * 2] = {};
        DWORD size = sizeof data - sizeof(wchar_t), type = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type,
                         data, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return std::make_pair(type, std::wstring(data));
    }
    std::vector<Saved> saved_;
};

// Removes what an installation run leaves outside its installation folder:
// the product's documents folders, program groups and desktop shortcuts,
// per-user and all-users.
inline void removeProductTraces() {
    for (int csidl : {CSIDL_PERSONAL, CSIDL_COMMON_DOCUMENTS, CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS})
        removeTree(wiz::shellFolder(csidl) + kCompany);
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY})
        removeTree(wiz::shellFolder(csidl) + L"Arvex.lnk");
}

// Every installation test runs with the user's folders redirected and starts
// and ends without any trace of an earlier run.
class InstallTest : public ::testing::Test {
protected:
    InstallTest() : userFolders_(L"install-user-folders"), redirect_(userFolders_.path()) {}
    void SetUp() override { removeProductTraces(); }
    void TearDown() override { removeProductTraces(); }

private:
    wiz::TempTree userFolders_;
    UserFoldersRedirect redirect_;
};

}  // namespace inst
