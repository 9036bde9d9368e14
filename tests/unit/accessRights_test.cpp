// The rights that a run gives to the folders and the file it creates where
// other users could otherwise write. Wine stores rights but enforces none,
// and reads them back without the "protected" flag and with other groups, so
// the descriptor handed to the platform is recorded at the seam and compared
// as SDDL with the one these tests spell out.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <map>
#include <string>
#include <vector>

#include "install/installRun.h"
#include "lang/languageTables.h"
#include "system/shellFolders.h"
#include "system/accessRights.h"
#include "recordingReporter.h"
#include "playedSeam.h"
#include "testSupport.h"
#include "install/iniSectionWriter.h"
#include "vcl/SysUtils.hpp"
#include "wizard/mainDlg.h"

namespace {

// The DACL of a descriptor in the platform's own SDDL spelling; "" for none.
std::wstring daclText(PSECURITY_DESCRIPTOR descriptor) {
    if (!descriptor) return std::wstring();
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, nullptr))
        return L"(unconvertible)";
    std::wstring out = text;
    LocalFree(text);
    return out;
}

// An SDDL text as the platform spells it back, so that the comparison does
// not depend on which alias the platform prefers for a set of rights.
std::wstring spelled(const std::wstring& sddl) {
    if (sddl.empty()) return sddl;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return L"(bad test text)";
    std::wstring out = daclText(descriptor);
    LocalFree(descriptor);
    return out;
}

// Every folder and file the run creates through the seam, with its rights.
std::map<std::wstring, std::wstring>* created = nullptr;

std::wstring rightsOf(LPSECURITY_ATTRIBUTES attributes) {
    return attributes ? daclText(attributes->lpSecurityDescriptor) : std::wstring();
}

BOOL WINAPI recordingCreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes) {
    (*created)[path] = rightsOf(attributes);
    return CreateDirectoryW(path, nullptr);
}

HANDLE WINAPI recordingCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes,
                                  DWORD disposition, DWORD flags, HANDLE templateFile) {
    (*created)[path] = rightsOf(attributes);
    return CreateFileW(path, access, share, nullptr, disposition, flags, templateFile);
}

// The shell's special folders, each a folder of its own below the test's.
std::wstring shellRoot;
UnicodeString shellFolder(int csidl) { return shellRoot + L"shell-" + std::to_wstring(csidl) + L"\\"; }

std::wstring userSid() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    BYTE buffer[256];
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    LPWSTR text = nullptr;
    ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
    std::wstring out = text ? text : L"";
    LocalFree(text);
    return out;
}

class AccessRights : public ::testing::Test {
protected:
    void SetUp() override {
        fillStringResFor(0x0409);
        created = &records;
        accessRightsApi.createDirectory = recordingCreateDirectory;
        accessRightsApi.createFile = recordingCreateFile;
        root = freshTempDir(L"rights");
        shellRoot = root;
        installSpecialFolder = shellFolder;
        for (int csidl : {CSIDL_PERSONAL, CSIDL_PROGRAMS, CSIDL_DESKTOP, CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_PROGRAMS,
                          CSIDL_COMMON_DESKTOPDIRECTORY})
            CreateDirectoryW(std::wstring(shellFolder(csidl)).c_str(), nullptr);
    }
    void TearDown() override {
        created = nullptr;
        removeTree(root);
        if (!programFilesTree.empty()) removeTree(programFilesTree);
    }
    // The rights recorded for `path`'s creation; "not created" when it was
    // not created through the seam.
    std::wstring recorded(const std::wstring& path) const {
        auto it = records.find(path);
        return it == records.end() ? L"not created" : it->second;
    }
    PlayedSeam<AccessRightsApi> rightsSeam_{accessRightsApi};
    PlayedSeam<SpecialFolderFn> foldersSeam_{installSpecialFolder};
    std::map<std::wstring, std::wstring> records;
    std::wstring root, programFilesTree;
};

// The installation folder's first level that the run creates gets rights of
// its own outside the program-files folder, and inherits inside it; below
// it everything inherits. "arvex.lsp" in the all-users documents folder is
// the administrators' to change, the users' to read; the two "arvex.ini"
// files inherit (the product writes them as the user).
TEST_F(AccessRights, EachFolderAndScriptGetsTheRightsOfItsPlace) {
    const std::wstring sid = userSid();
    ASSERT_FALSE(sid.empty());
    const std::wstring perUser = L"D:P(A;OICI;FA;;;" + sid + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    const std::wstring allUsers = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
    const std::wstring script = L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;BU)";
    const std::wstring programFiles = getSpecialFolderPath(CSIDL_PROGRAM_FILES);
    ASSERT_NE(programFiles, L"\\");
    programFilesTree = programFiles + L"arvex-rights-" + std::to_wstring(GetCurrentProcessId());

    struct Row {
        const char* what;
        std::wstring field;  // the "install into" folder, not yet there
        bool allUsersAsked;
        int privileges;
        std::wstring folderRights, scriptRights;
    };
    const Row rows[] = {
        {"per user, outside the program-files folder", root + L"own", false, 0, perUser, L""},
        {"an administrator's per-user run", root + L"admin-own", false, 1, perUser, L""},
        {"all users, outside the program-files folder", root + L"shared", true, 1, allUsers, script},
        {"all users, in the program-files folder", programFilesTree, true, 1, L"", script},
        {"per user, in the program-files folder", programFilesTree + L"\\user", false, 0, L"", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        records.clear();
        InstallRequest request;
        request.parentFolder = row.field;
        request.cadPath = root + L"icad.exe";
        request.allUsersAsked = row.allUsersAsked;
        request.privileges = row.privileges;
        const InstallFolders f = installFoldersFor(request);
        ASSERT_TRUE(prepareInstallFolder(f));
        RecordingReporter reporter;
        const InstallOutcome outcome = runInstallationInto(f, request, reporter);
        EXPECT_TRUE(outcome.payloadInstalled);

        const bool madeThroughTheSeam = !row.folderRights.empty();
        EXPECT_EQ(recorded(row.field), madeThroughTheSeam ? spelled(row.folderRights) : L"not created");
        EXPECT_EQ(recorded(row.field + L"\\Pelko IT Solutions LTD"), madeThroughTheSeam ? L"" : L"not created");
        EXPECT_EQ(recorded(row.field + L"\\Pelko IT Solutions LTD\\Arvex"), madeThroughTheSeam ? L"" : L"not created");
        // Each text file is written to a temporary name and moved over its own.
        std::wstring lisp = L"not written", iniHere = L"not written", iniThere = L"not written";
        for (const auto& [path, rights] : records) {
            if (path.rfind(std::wstring(f.documents) + L"arvex.lsp", 0) == 0) lisp = rights;
            if (path.rfind(std::wstring(f.documents) + L"arvex.ini", 0) == 0) iniThere = rights;
            if (path.rfind(std::wstring(f.installDir) + L"arvex.ini", 0) == 0) iniHere = rights;
        }
        EXPECT_EQ(lisp, spelled(row.scriptRights));
        EXPECT_EQ(iniThere, L"");
        EXPECT_EQ(iniHere, L"");
        removeTree(row.field);
    }
}

// The rights are given when a level is created, from the top down, never
// afterwards: a level that someone else made in between keeps its own, and
// the next one down, the first of the run's, takes them.
TEST_F(AccessRights, TheFirstLevelThatTheRunCreatesTakesTheRights) {
    const std::wstring rights = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
    const std::wstring top = root + L"a", middle = top + L"\\b", deepest = middle + L"\\c";
    ASSERT_TRUE(createFolderLevels(deepest + L"\\", rights));
    EXPECT_EQ(recorded(top), spelled(rights));
    EXPECT_EQ(recorded(middle), L"");
    EXPECT_EQ(recorded(deepest), L"");

    records.clear();
    ASSERT_TRUE(CreateDirectoryW((root + L"x").c_str(), nullptr));
    ASSERT_TRUE(createFolderLevels(root + L"x\\y\\z", rights));
    EXPECT_EQ(recorded(root + L"x"), L"not created");
    EXPECT_EQ(recorded(root + L"x\\y"), spelled(rights));
    EXPECT_EQ(recorded(root + L"x\\y\\z"), L"");

    // Rights the platform cannot convert create nothing.
    records.clear();
    EXPECT_FALSE(createFolderLevels(root + L"bad\\levels", L"D:P(nonsense)"));
    EXPECT_TRUE(records.empty());
}

}  // namespace
