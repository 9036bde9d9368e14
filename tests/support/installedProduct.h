// What an installation run leaves, as the tests expect it: the product files
// and the sources the build made them from, the text files' bytes, the links,
// the uninstall record and the log of a good run. Unit and end-to-end tests
// share it; each names its own program tree and catalogue language.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "expectedMessages.h"
#include "linkReader.h"
#include "profileReader.h"
#include "testSupport.h"

namespace inst {

inline const std::wstring kCompany = L"Pelko IT Solutions LTD";
inline const std::wstring kDescription = L"Pelko IT Solutions LTD Arvex CAD software for ProgeCAD 2013";
inline constexpr WORD kCtrlShiftF8 = 0x0377;

using ::exists;

// One product file: where it lands and the file it was made from.
struct ProductFile {
    std::wstring name;  // relative to its target folder
    bool inDocuments;   // else in the installation folder
    std::wstring source;
};

// The seven product files in extraction order, with their sources as the
// build of `tree` recorded them (<tree>\payload\payloadSources.h: host paths).
inline std::vector<ProductFile> productFilesOf(const std::wstring& tree) {
    std::vector<ProductFile> out = {
        {L"tolva.dll", false, {}},           {L"tolvaPrefs.dll", false, {}},
        {L"Arvex.exe", false, {}},           {L"ArvexUninst.exe", false, {}},
        {L"support\\kerfset.shx", false, {}}, {L"support\\arvex.lin", false, {}},
        {L"TolvaDllDB.sqlite", true, {}},
    };
    const std::string header = readFileBytes(tree + L"\\payload\\payloadSources.h");
    size_t pos = header.find("arvexPayloadSourceFiles");
    for (ProductFile& f : out) {
        size_t open = pos == std::string::npos ? pos : header.find("\"/", pos);
        if (open == std::string::npos) break;
        size_t close = header.find('"', open + 1);
        f.source = hostPathToWindows(header.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
    return out;
}

// Names compared without regard to case, as the file system names them.
inline std::vector<std::wstring> lowerSorted(std::vector<std::wstring> names) {
    for (auto& n : names) CharLowerBuffW(&n[0], static_cast<DWORD>(n.size()));
    std::sort(names.begin(), names.end());
    return names;
}

// What a good run leaves in the installation folder and in the documents
// folder (listTree's form).
inline const std::vector<std::wstring> kInstallFolderFiles = {
    L"Arvex.exe", L"ArvexUninst.exe", L"arvex.ini", L"support\\", L"support\\arvex.lin", L"support\\kerfset.shx",
    L"tolva.dll", L"tolvaPrefs.dll", L"unInstall.ini"};
inline const std::vector<std::wstring> kDocumentFiles = {L"TolvaDllDB.sqlite", L"arvex.ini", L"arvex.lsp"};

// The twenty lines of a run in which everything succeeds.
inline std::vector<std::wstring> successLog(const std::vector<ProductFile>& files, const std::wstring& installDir,
                                            const std::wstring& documents, bool german) {
    std::vector<std::wstring> lines;
    auto file = [&](const std::wstring& path) {
        lines.push_back(expectedMessage(msgCreatingFile, german) + path);
        lines.push_back(expectedMessage(msgFileOk, german));
    };
    for (const ProductFile& f : files) file((f.inDocuments ? documents : installDir) + f.name);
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

// The error box of a text file that cannot be created: msgFileNotCreated, the path,
// and the platform library's wording with the reason.
inline std::wstring textFileFailure(const std::wstring& path, bool german) {
    return expectedMessage(msgFileNotCreated, german) + path + L"\n" + L"Datei \"" + path + L"\" kann nicht erstellt werden. " +
           createFileReason(path);
}

// The installation folder's path with forward slashes: the script's load path.
inline std::wstring forwardSlashes(std::wstring path) {
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

inline std::string settingsIni(bool allUsers) {
    return std::string("[PREFERENCES]\r\nALLUSERS=") + (allUsers ? "1" : "0") + "\r\n";
}

inline std::string documentsIni(const std::string& ansiCadPath) {
    return "[PREFERENCES]\r\nEDITOR=\r\nEDITPARAMS=1\r\nASK_INFO=0\r\nUSE_INTERNAL_EDITOR=1\r\nCAD_APP=" + ansiCadPath +
           "\r\n[DEFAULTS]\r\nACTRECNO=1\r\n";
}

inline std::string script(const std::string& ansiLoadPath) {
    return "(vmon)\r\n(arxload \"" + ansiLoadPath + "tolva.dll\")\r\n(princ)\r\n";
}

// Every product file byte-identical to its source.
inline void expectProductFiles(const std::vector<ProductFile>& files, const std::wstring& installDir,
                               const std::wstring& documents) {
    for (const ProductFile& f : files) {
        SCOPED_TRACE(narrow(f.name));
        ASSERT_FALSE(f.source.empty()) << "no source recorded by the build";
        const std::string want = readFileBytes(f.source);
        ASSERT_FALSE(want.empty()) << narrow(f.source);
        const std::string got = readFileBytes((f.inDocuments ? documents : installDir) + f.name);
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want) << "the installed file differs from its source";
    }
}

enum class TargetCheck { compare, skip };

// A link with the product's fields and the given target and working folder;
// the icon is the target's.
inline void expectLink(const std::wstring& path, const std::wstring& target, const std::wstring& workingFolder,
                       TargetCheck targetCheck = TargetCheck::compare) {
    SCOPED_TRACE(narrow(path));
    LoadedLink link = loadLink(path);
    ASSERT_TRUE(link.loaded) << "the link cannot be loaded";
    if (targetCheck == TargetCheck::compare) {
        EXPECT_EQ(narrow(link.target), narrow(target));
    }
    EXPECT_EQ(narrow(link.arguments), "");
    EXPECT_EQ(narrow(link.workingFolder), narrow(workingFolder));
    EXPECT_EQ(narrow(link.description), narrow(kDescription));
    EXPECT_EQ(narrow(link.iconFile), narrow(target));
    EXPECT_EQ(link.iconIndex, 0);
    EXPECT_EQ(link.hotkey, kCtrlShiftF8);
    EXPECT_EQ(link.showCommand, SW_SHOWNORMAL);
}

inline void expectProductLink(const std::wstring& path, const std::wstring& installDir) {
    expectLink(path, installDir + L"Arvex.exe", installDir);
}

inline void expectUninstallerLink(const std::wstring& path, const std::wstring& installDir) {
    expectLink(path, installDir + L"ArvexUninst.exe", L"c:\\");
}

// The uninstall record's section "defaults" with its four keys. `startMenu`
// is the program group without its trailing backslash.
inline void expectRecord(const std::wstring& installDir, const std::wstring& documents, const std::wstring& startMenu,
                         const std::wstring& desktopLink) {
    const std::wstring record = installDir + L"unInstall.ini";
    EXPECT_EQ(narrow(profileValue(record, L"defaults", L"documentsPath")), narrow(documents));
    EXPECT_EQ(narrow(profileValue(record, L"defaults", L"programPath")), narrow(installDir));
    EXPECT_EQ(narrow(profileValue(record, L"defaults", L"startMenuPath")), narrow(startMenu + L"\\"));
    EXPECT_EQ(narrow(profileValue(record, L"defaults", L"desktopIcon")), narrow(desktopLink));
}

// Nothing of a failed run outside the installation folder: the folders it
// made are removed again once empty; a documents folder that the test made
// (`documentsMade`) stays, empty.
inline void expectNothingBeyondTheFolders(const std::wstring& documents, const std::wstring& startMenu,
                                          const std::wstring& desktopLink, bool documentsMade) {
    const DWORD attributes = GetFileAttributesW(documents.c_str());
    const bool documentsThere = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(documentsThere, documentsMade) << narrow(documents);
    EXPECT_EQ(listTree(documents), std::vector<std::wstring>{}) << joined(listTree(documents));
    EXPECT_EQ(GetFileAttributesW(startMenu.c_str()), INVALID_FILE_ATTRIBUTES) << narrow(startMenu);
    EXPECT_FALSE(exists(desktopLink));
}

// A record the run wrote from nothing: its one section with the four keys,
// in write order.
inline void expectFreshRecord(const std::wstring& installDir, const std::wstring& documents,
                              const std::wstring& startMenu, const std::wstring& desktopLink) {
    const std::wstring record = installDir + L"unInstall.ini";
    EXPECT_EQ(profileSections(record), std::vector<std::wstring>{L"defaults"});
    EXPECT_EQ(profileSection(record, L"defaults"),
              (std::vector<std::wstring>{L"documentsPath=" + documents, L"programPath=" + installDir,
                                         L"startMenuPath=" + startMenu + L"\\", L"desktopIcon=" + desktopLink}));
}

}  // namespace inst
