// Shared steps of the installation run's end-to-end tests: the expectations
// of installedProduct.h for the program tree and catalogue of this session,
// the folders a run writes to, and a fixture that leaves none of them behind.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "installedProduct.h"
#include "wizardSupport.h"

namespace inst {

using e2e::App;
using wiz::narrow;

// A catalogue text in the language of this session's locale.
inline std::wstring runMsg(TMessage name) { return wiz::msg(name); }

// The product files of the program tree under test (see productFilesOf).
inline const std::vector<ProductFile>& productFiles() {
    static const std::vector<ProductFile> files = productFilesOf(e2e::programTree());
    return files;
}

// The build's compressed stream of a product file (<build>\payload\<id>.z).
inline std::string productStream(const std::wstring& id) {
    return readFileBytes(e2e::programTree() + L"\\payload\\" + id + L".z");
}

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

// The log pane's text for these lines, each one appended as the run does.
inline std::wstring logText(const std::vector<std::wstring>& lines) {
    std::wstring out;
    for (const auto& l : lines) out += l + L"\r\n";
    return out;
}

// The twenty lines of a run in which everything succeeds, in the session's
// catalogue language.
inline std::vector<std::wstring> successLog(const std::wstring& installDir, const std::wstring& documents) {
    return successLog(productFiles(), installDir, documents, e2e::germanCatalogue());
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
