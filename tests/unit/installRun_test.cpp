// The installation run without a window: a recording reporter, and the shell's
// special folders answered by a seam with folders below a temporary folder of
// the test's own, so nothing outside it is touched and no parallel test can
// see the run. The end-to-end tests keep a few runs through the wizard.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <sddl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "install/installRun.h"
#include "install/iniSectionWriter.h"
#include "install/preparation.h"
#include "install/replaceFiles.h"
#include "system/fileRetry.h"
#include "installedProduct.h"
#include "playedSeam.h"
#include "recordingReporter.h"
#include "winapiFunction.h"
#include "lang/languageTables.h"
#include "system/shellFolders.h"
#include "system/safeFiles.h"
#include "vcl/SysUtils.hpp"

using namespace inst;

namespace {

// What the run told its user, in order, the start of its log included.
struct Recorder : RecordingReporter {
    Recorder() : RecordingReporter(Clears::asEvents) {}
};


const std::vector<ProductFile>& productFiles() {
    static const std::vector<ProductFile> files = productFilesOf(buildDir());
    return files;
}

const std::wstring kLevels = L"Pelko IT Solutions LTD\\Arvex";

// The shell's answers for one test: none (the empty text) for the folders in
// `missing`, else a folder of its own below `root`.
struct ShellAnswers {
    static inline std::wstring root;
    static inline std::vector<int> missing;
    // The user's profile folder; empty: `root`, which holds every folder.
    static inline std::wstring profile;
    static UnicodeString folder(int csidl) {
        for (int m : missing)
            if (m == csidl) return UnicodeString();
        if (csidl == CSIDL_PROFILE) return profile.empty() ? root : profile;
        return root + L"shell-" + std::to_wstring(csidl) + L"\\";
    }
};

// The special folders a run asks for, the current user's and all users'.
const int kShellFolders[] = {CSIDL_PERSONAL,         CSIDL_PROGRAMS,        CSIDL_DESKTOP,
                             CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY};

// The folders of a run as the shell's answers spell them, worked out here
// without installFoldersFor.
InstallFolders foldersFromTheShell(const std::wstring& installDir, bool allUsers) {
    InstallFolders f;
    f.allUsers = allUsers;
    f.installDir = installDir;
    f.documents = ShellAnswers::folder(allUsers ? CSIDL_COMMON_DOCUMENTS : CSIDL_PERSONAL) + kLevels + L"\\";
    f.startMenu = ShellAnswers::folder(allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + kLevels;
    f.desktopLink = ShellAnswers::folder(allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOP) + L"Arvex.lnk";
    return f;
}

const std::wstring kSummaryOk = L"summary: " + expectedMessage(msgInstalledSuccessfully, false);

class InstallRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fillStringResFor(0x0409);
        root = freshTempDir(L"install-run");
        ShellAnswers::root = root;
        ShellAnswers::missing.clear();
        ShellAnswers::profile.clear();
        installSpecialFolder = ShellAnswers::folder;
        freshFolders();
        request.parentFolder = root + L"programs";
        request.cadPath = root + L"cad\\icad.exe";
        request.desktopIcon = true;
        request.startMenuItems = true;
        request.privileges = 1;
        f = installFoldersFor(request);
    }
    void TearDown() override { removeTree(root); }
    PlayedSeam<SpecialFolderFn> foldersSeam_{installSpecialFolder};

    // Nothing below the root but the shell's empty folders.
    void freshFolders() {
        removeTree(root);
        makeFolder(root);
        for (int csidl : kShellFolders) makeFolder(ShellAnswers::folder(csidl));
    }

    // The text files of a good run into `folders`, byte for byte.
    void expectTextFiles(const InstallFolders& folders) const {
        EXPECT_EQ(readFileBytes(folders.installDir + L"arvex.ini"), settingsIni(folders.allUsers));
        EXPECT_EQ(readFileBytes(folders.documents + L"arvex.ini"), documentsIni(ansi(request.cadPath)));
        EXPECT_EQ(readFileBytes(folders.documents + L"arvex.lsp"), script(ansi(forwardSlashes(folders.installDir))));
    }

    std::wstring root;
    InstallFolders f;  // the folders of `request` as it is after SetUp
    InstallRequest request;
    Recorder reporter;
};

// The request chooses the folders (all users' only when asked for with
// privilege 1) and the links; the program group is made and the record names
// it and the desktop link in every case; the log holds the twenty file lines.
TEST_F(InstallRunTest, EachRequestInstallsIntoItsFoldersWithItsLinks) {
    struct Row {
        const char* what;
        bool allUsersAsked;
        int privileges;
        bool desktop, startMenu;
        bool allUsers;  // what the run must use
    };
    const Row rows[] = {
        {"privilege 1, box checked", true, 1, true, true, true},
        {"privilege 1, box unchecked", false, 1, true, true, false},
        {"privilege 0, box checked", true, 0, true, true, false},
        {"privilege 0, box unchecked", false, 0, true, true, false},
        {"start menu only", true, 1, false, true, true},
        {"desktop only", true, 1, true, false, true},
        {"no links", true, 1, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        freshFolders();
        request.allUsersAsked = row.allUsersAsked;
        request.privileges = row.privileges;
        request.desktopIcon = row.desktop;
        request.startMenuItems = row.startMenu;
        reporter = Recorder();
        const std::wstring installDir = root + L"programs\\" + kLevels + L"\\";
        const InstallFolders want = foldersFromTheShell(installDir, row.allUsers);
        const InstallFolders other = foldersFromTheShell(installDir, !row.allUsers);

        const InstallFolders folders = installFoldersFor(request);
        EXPECT_EQ(folders.allUsers, row.allUsers);
        EXPECT_EQ(narrow(folders.documents), narrow(want.documents));
        EXPECT_EQ(narrow(folders.startMenu), narrow(want.startMenu));
        EXPECT_EQ(narrow(folders.desktopLink), narrow(want.desktopLink));

        const InstallOutcome outcome = runInstallationInto(installFoldersFor(request), request, reporter);
        EXPECT_TRUE(outcome.payloadInstalled);
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_EQ(outcome.result, InstallResult::installed);
        EXPECT_EQ(narrow(outcome.installDir), narrow(installDir));
        EXPECT_EQ(reporter.log, successLog(productFiles(), installDir, want.documents, false));
        EXPECT_EQ(reporter.events, (std::vector<std::wstring>{L"clear", kSummaryOk}));

        expectProductFiles(productFiles(), installDir, want.documents);
        EXPECT_EQ(lowerSorted(listTree(installDir)), lowerSorted(kInstallFolderFiles)) << joined(listTree(installDir));
        EXPECT_EQ(lowerSorted(listTree(want.documents)), lowerSorted(kDocumentFiles))
            << joined(listTree(want.documents));
        EXPECT_FALSE(exists(other.documents));
        expectTextFiles(want);

        EXPECT_EQ(exists(want.desktopLink), row.desktop);
        if (row.desktop) expectProductLink(want.desktopLink, installDir);
        EXPECT_FALSE(exists(other.desktopLink));
        const std::vector<std::wstring> links =
            row.startMenu ? std::vector<std::wstring>{L"Arvex.lnk", L"uninstall.lnk"} : std::vector<std::wstring>{};
        ASSERT_TRUE(exists(want.startMenu)) << "the program group is made in every run";
        EXPECT_EQ(listTree(want.startMenu + L"\\"), links) << joined(listTree(want.startMenu + L"\\"));
        if (row.startMenu) {
            expectProductLink(want.startMenu + L"\\Arvex.lnk", installDir);
            expectUninstallerLink(want.startMenu + L"\\uninstall.lnk", installDir);
        }
        EXPECT_FALSE(exists(other.startMenu));

        expectFreshRecord(installDir, want.documents, want.startMenu, want.desktopLink);
    }
}

// What one failure case expects; `german` picks the catalogue.
struct FailureCase {
    const InstallFolders& f;
    bool german;
    std::wstring m(TMessage name) const { return expectedMessage(name, german); }
    std::wstring failedFile(const std::wstring& tempPath) const { return m(msgFileNotCreated) + tempPath + m(msgRestartAsAdministrator); }
    std::wstring folderBox(const std::wstring& path) const { return L"error: " + m(msgFolderNotCreated) + path + m(msgRestartAsAdministrator); }
    // The log lines of the first `count` product files of a good run.
    std::vector<std::wstring> goodFiles(size_t count) const {
        std::vector<std::wstring> lines = successLog(productFiles(), f.installDir, f.documents, german);
        lines.resize(2 * count);
        return lines;
    }
    std::vector<std::wstring> goodRun() const { return successLog(productFiles(), f.installDir, f.documents, german); }
};

// The rows make none of the documents folders: a failed run leaves none.
void expectNothingBeyondTheFolders(const InstallFolders& f) {
    inst::expectNothingBeyondTheFolders(f.documents, f.startMenu, f.desktopLink, false);
}

// Each case blocks paths with a folder or a file where the run needs the
// other, and checks the log, the boxes in their order, the count, the result
// and what is left on disk; once with each catalogue.
TEST_F(InstallRunTest, FailuresAreLoggedShownAndCounted) {
    using Lines = std::function<std::vector<std::wstring>(const FailureCase&)>;
    struct Row {
        std::string what;
        std::function<void(const InstallFolders&)> block;
        Lines log, boxes;  // boxes: the reporter's events between "clear" and the summary
        bool installed;
        int failures;
        std::function<void(const InstallFolders&)> left;
    };
    std::vector<Row> rows = {
        {"a folder where the first temporary file goes",
         [](const InstallFolders& f) { makeFolder(f.installDir + L"tolva.dll.zip"); },
         [](const FailureCase& c) {
             return std::vector<std::wstring>{c.m(msgCreatingFile) + c.f.installDir + L"tolva.dll",
                                              c.failedFile(c.f.installDir + L"tolva.dll.zip")};
         },
         [](const FailureCase&) { return std::vector<std::wstring>{}; }, false, 1,
         [](const InstallFolders& f) {
             // The support folder that the run made is gone again, empty.
             EXPECT_EQ(listTree(f.installDir), (std::vector<std::wstring>{L"tolva.dll.zip\\"}))
                 << joined(listTree(f.installDir));
             expectNothingBeyondTheFolders(f);
         }},
        {"a file where the support folder goes",
         [](const InstallFolders& f) {
             makeFolder(f.installDir);
             writeFileBytes(f.installDir + L"support", "a file, not a folder");
         },
         [](const FailureCase& c) {
             std::vector<std::wstring> lines = c.goodFiles(4);
             lines.push_back(c.m(msgCreatingFile) + c.f.installDir + L"support\\kerfset.shx");
             lines.push_back(c.failedFile(c.f.installDir + L"support\\kerfset.shx.zip"));
             return lines;
         },
         [](const FailureCase& c) { return std::vector<std::wstring>{c.folderBox(c.f.installDir + L"support\\")}; },
         false, 2,
         [](const InstallFolders& f) {
             // The four files inflated before the failure are not put in place.
             EXPECT_EQ(listTree(f.installDir), std::vector<std::wstring>{L"support"})
                 << joined(listTree(f.installDir));
             EXPECT_EQ(readFileBytes(f.installDir + L"support"), "a file, not a folder");
             expectNothingBeyondTheFolders(f);
         }},
        {"no desktop folder",
         [](const InstallFolders& f) { removeTree(ExtractFilePath(f.desktopLink)); },
         [](const FailureCase& c) {
             std::vector<std::wstring> lines = c.goodRun();
             lines.push_back(c.m(msgDesktopIconFailed));
             return lines;
         },
         [](const FailureCase&) { return std::vector<std::wstring>{}; }, true, 1,
         [](const InstallFolders& f) {
             expectProductFiles(productFiles(), f.installDir, f.documents);
             expectProductLink(f.startMenu + L"\\Arvex.lnk", f.installDir);
             expectRecord(f.installDir, f.documents, f.startMenu, f.desktopLink);
         }},
        {"a file where the program group goes",
         [](const InstallFolders& f) {
             makeFolder(ExtractFilePath(f.startMenu));
             writeFileBytes(f.startMenu, "a file, not a folder");
         },
         [](const FailureCase& c) {
             std::vector<std::wstring> lines = c.goodRun();
             lines.push_back(c.m(msgStartMenuItemFailed));
             lines.push_back(c.m(msgUninstallerItemFailed));
             return lines;
         },
         [](const FailureCase& c) { return std::vector<std::wstring>{c.folderBox(c.f.startMenu)}; }, true, 3,
         [](const InstallFolders& f) {
             EXPECT_EQ(readFileBytes(f.startMenu), "a file, not a folder");
             expectProductFiles(productFiles(), f.installDir, f.documents);
             expectProductLink(f.desktopLink, f.installDir);
             expectRecord(f.installDir, f.documents, f.startMenu, f.desktopLink);
         }},
        // The desktop link's place a folder, the program group's a file, the
        // script's a folder: every failure after the extraction in one run.
        {"everything after the extraction fails",
         [](const InstallFolders& f) {
             makeFolder(ExtractFilePath(f.startMenu));
             writeFileBytes(f.startMenu, "x");
             makeFolder(f.desktopLink);
             makeFolder(f.documents + L"arvex.lsp");
         },
         [](const FailureCase& c) {
             std::vector<std::wstring> lines = c.goodRun();
             lines[19] = c.m(msgSeeLog);
             for (TMessage n : {msgDesktopIconFailed, msgStartMenuItemFailed, msgUninstallerItemFailed}) lines.push_back(c.m(n));
             return lines;
         },
         [](const FailureCase& c) {
             return std::vector<std::wstring>{c.folderBox(c.f.startMenu),
                                              L"error: " + textFileFailure(c.f.documents + L"arvex.lsp", c.german)};
         },
         true, 5,
         [](const InstallFolders& f) {
             EXPECT_TRUE(exists(f.desktopLink)) << "the folder in the way stays as it was";
             expectProductFiles(productFiles(), f.installDir, f.documents);
             expectRecord(f.installDir, f.documents, f.startMenu, f.desktopLink);
         }},
    };
    // A folder where a settings file or the script goes: its "ok" line
    // becomes the failure line, its box names the platform's reason, and the
    // run goes on with the next file.
    const struct {
        const char* what;
        bool inDocuments;
        const wchar_t* name;
        size_t okLine;  // index of its "---> ok" line in a good run's log
        TMessage failureLine;
    } textFiles[] = {
        {"settings file in the installation folder", false, L"arvex.ini", 15, msgFileNotCreated},
        {"settings file in the documents folder", true, L"arvex.ini", 17, msgFileNotCreated},
        {"script", true, L"arvex.lsp", 19, msgSeeLog},
    };
    for (const auto& t : textFiles) {
        auto blocked = [t](const InstallFolders& f) { return (t.inDocuments ? f.documents : f.installDir) + t.name; };
        const std::wstring cad = request.cadPath;
        rows.push_back(
            {std::string("a folder where the ") + t.what + " goes",
             [blocked](const InstallFolders& f) { makeFolder(blocked(f)); },
             [t](const FailureCase& c) {
                 std::vector<std::wstring> lines = c.goodRun();
                 lines[t.okLine] = c.m(t.failureLine);
                 return lines;
             },
             [blocked](const FailureCase& c) {
                 return std::vector<std::wstring>{L"error: " + textFileFailure(blocked(c.f), c.german)};
             },
             true, 1,
             [blocked, cad](const InstallFolders& f) {
                 EXPECT_TRUE(exists(blocked(f)));
                 expectProductFiles(productFiles(), f.installDir, f.documents);
                 // The other two text files are written whole as ever.
                 const std::pair<std::wstring, std::string> written[] = {
                     {f.installDir + L"arvex.ini", settingsIni(f.allUsers)},
                     {f.documents + L"arvex.ini", documentsIni(ansi(cad))},
                     {f.documents + L"arvex.lsp", script(ansi(forwardSlashes(f.installDir)))},
                 };
                 for (const auto& [path, bytes] : written) {
                     if (path != blocked(f)) {
                         EXPECT_EQ(readFileBytes(path), bytes) << narrow(path);
                     }
                 }
                 expectProductLink(f.desktopLink, f.installDir);
                 expectProductLink(f.startMenu + L"\\Arvex.lnk", f.installDir);
                 expectRecord(f.installDir, f.documents, f.startMenu, f.desktopLink);
             }});
    }

    for (const bool german : {false, true}) {
        fillStringResFor(german ? 0x0407 : 0x0409);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what + (german ? " (German)" : " (English)"));
            freshFolders();
            row.block(f);
            reporter = Recorder();
            const InstallOutcome outcome = runInstallationInto(f, request, reporter);
            const FailureCase c{f, german};
            EXPECT_EQ(outcome.payloadInstalled, row.installed);
            EXPECT_EQ(outcome.failures, row.failures);
            if (row.installed) {
                EXPECT_EQ(outcome.result, InstallResult::installedWithErrors);
            } else {
                EXPECT_NE(outcome.result, InstallResult::installed);
                EXPECT_NE(outcome.result, InstallResult::installedWithErrors);
            }
            EXPECT_EQ(reporter.log, row.log(c));
            std::vector<std::wstring> events = {L"clear"};
            for (const std::wstring& box : row.boxes(c)) events.push_back(box);
            events.push_back(L"summary: " + c.m(msgInstalledWithErrors));
            EXPECT_EQ(reporter.events, events);
            EXPECT_EQ(exists(f.installDir + L"unInstall.ini"), row.installed);
            row.left(f);
        }
    }
}

// A record from an earlier installation keeps its other sections and keys;
// the run sets its four.
TEST_F(InstallRunTest, AnExistingRecordKeepsItsOtherSectionsAndKeys) {
    ASSERT_TRUE(makeFolder(f.installDir));
    const std::wstring record = f.installDir + L"unInstall.ini";
    ASSERT_TRUE(writeFileBytes(record,
                               "[product]\r\nversion=1.0\r\n\r\n[defaults]\r\nprogramPath=C:\\old\\\r\nlanguage=de\r\n"
                               "desktopIcon=C:\\old\\Arvex.lnk\r\n\r\n[uninstall]\r\nkeepData=1\r\n"));
    EXPECT_EQ(runInstallationInto(f, request, reporter).result, InstallResult::installed);
    EXPECT_EQ(profileSections(record), (std::vector<std::wstring>{L"product", L"defaults", L"uninstall"}));
    EXPECT_EQ(profileSection(record, L"product"), std::vector<std::wstring>{L"version=1.0"});
    EXPECT_EQ(profileSection(record, L"uninstall"), std::vector<std::wstring>{L"keepData=1"});
    EXPECT_EQ(narrow(profileValue(record, L"defaults", L"language")), "de");
    EXPECT_EQ(profileSection(record, L"defaults").size(), 5u) << joined(profileSection(record, L"defaults"));
    expectRecord(f.installDir, f.documents, f.startMenu, f.desktopLink);
}

// Folder levels that another user made links to some other place, as the
// seam reports them (Wine cannot make a junction from inside): a level of
// the installation folder or below the shell's documents folder is named,
// and the run writes nothing; the shell's own folder is the system's.
std::wstring linkedLevel;
DWORD WINAPI levelAttributes(LPCWSTR path) {
    const DWORD real = GetFileAttributesW(path);
    if (lstrcmpiW(path, linkedLevel.c_str()) != 0) return real;
    return FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
}

TEST_F(InstallRunTest, ALinkedFolderLevelIsNamedAndNothingIsWritten) {
    // The shell's documents folder, with its trailing backslash.
    const std::wstring documents = f.documents.substr(0, f.documents.size() - kLevels.size() - 1);
    const std::wstring rows[] = {root + L"programs", root + L"programs\\Pelko IT Solutions LTD\\Arvex\\support",
                                 documents + L"Pelko IT Solutions LTD"};
    const auto saved = linkLevelAttributes;
    linkLevelAttributes = levelAttributes;
    for (const std::wstring& level : rows) {
        SCOPED_TRACE(narrow(level));
        freshFolders();
        linkedLevel = level;
        // The level exists, so that the seam is asked about it.
        makeFolder(level);
        reporter = Recorder();
        EXPECT_EQ(linkedFolderOf(f), level);
        const InstallOutcome outcome = runInstallationInto(f, request, reporter);
        EXPECT_EQ(outcome.result, InstallResult::folderNotWritable);
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_FALSE(outcome.payloadInstalled);
        const std::wstring named = expectedMessage(msgFolderIsLink, false) + level;
        EXPECT_EQ(reporter.log, std::vector<std::wstring>{named});
        EXPECT_EQ(reporter.events, (std::vector<std::wstring>{L"clear", L"error: " + named,
                                                              L"summary: " + expectedMessage(msgInstalledWithErrors, false)}));
        EXPECT_FALSE(exists(f.installDir + L"Arvex.exe"));
        EXPECT_FALSE(exists(f.documents + L"arvex.ini"));
        EXPECT_FALSE(exists(f.startMenu));
    }
    // The shell's own documents folder as a link is the system's choice.
    linkedLevel = documents.substr(0, documents.size() - 1);
    freshFolders();
    reporter = Recorder();
    EXPECT_EQ(linkedFolderOf(f), L"");
    EXPECT_EQ(runInstallationInto(f, request, reporter).result, InstallResult::installed);
    linkLevelAttributes = saved;
}

// The shell's folder of `csidl` in this test, without its trailing backslash.
std::wstring shellFolderOf(int csidl) { return ExcludeTrailingPathDelimiter(ShellAnswers::folder(csidl)); }

// A per-user shell folder outside the user's profile lies where the user's
// own registry put it: its every level is checked for links as the
// installation folder's are. Inside the profile, and for all users, the
// shell's folder and the levels above it are the system's; below it, the
// program's own levels are checked everywhere.
TEST_F(InstallRunTest, AShellFolderIsTrustedAsALinkOnlyWhereTheSystemNamesItsPlace) {
    const std::wstring company = L"\\Pelko IT Solutions LTD";
    const struct {
        const char* what;
        bool insideProfile, allUsers;
        std::wstring linked;
        bool named;
    } rows[] = {
        {"documents outside the profile", false, false, shellFolderOf(CSIDL_PERSONAL), true},
        {"start menu outside the profile", false, false, shellFolderOf(CSIDL_PROGRAMS), true},
        {"desktop outside the profile", false, false, shellFolderOf(CSIDL_DESKTOP), true},
        {"documents inside the profile", true, false, shellFolderOf(CSIDL_PERSONAL), false},
        {"desktop inside the profile", true, false, shellFolderOf(CSIDL_DESKTOP), false},
        {"the program group's own level inside the profile", true, false, shellFolderOf(CSIDL_PROGRAMS) + company,
         true},
        {"all users' documents, the profile elsewhere", false, true, shellFolderOf(CSIDL_COMMON_DOCUMENTS), false},
        {"all users' desktop, the profile elsewhere", false, true, shellFolderOf(CSIDL_COMMON_DESKTOPDIRECTORY),
         false},
        {"all users' program group's own level", false, true, shellFolderOf(CSIDL_COMMON_PROGRAMS) + company, true},
    };
    PlayedSeam<decltype(linkLevelAttributes)> links(linkLevelAttributes, levelAttributes);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ShellAnswers::profile = row.insideProfile ? root : root + L"profile\\";
        freshFolders();
        request.allUsersAsked = row.allUsers;
        const InstallFolders folders = installFoldersFor(request);
        ASSERT_EQ(folders.allUsers, row.allUsers);
        linkedLevel = row.linked;
        makeFolder(row.linked);  // asked only where it exists
        reporter = Recorder();
        EXPECT_EQ(linkedFolderOf(folders), row.named ? row.linked : L"");
        const InstallOutcome outcome = runInstallationInto(folders, request, reporter);
        if (row.named) {
            EXPECT_EQ(outcome.result, InstallResult::folderNotWritable);
            EXPECT_EQ(reporter.log, std::vector<std::wstring>{expectedMessage(msgFolderIsLink, false) + row.linked});
            EXPECT_FALSE(exists(folders.installDir));
            EXPECT_FALSE(exists(folders.documents + L"arvex.ini"));
            EXPECT_FALSE(exists(folders.startMenu + L"\\Arvex.lnk"));
            EXPECT_FALSE(exists(folders.desktopLink));
        } else {
            EXPECT_EQ(outcome.result, InstallResult::installed) << joined(reporter.log);
            EXPECT_TRUE(exists(folders.desktopLink));
        }
    }
}

// The platform's answers for the rights of folder levels: the one level in
// `openToEveryone` lets everyone do anything, every other level is the
// administrators' own, and the volume keeps rights.
std::wstring openToEveryone;
std::pair<DWORD, DWORD> fileIndexOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return {0, 0};
    return {info.nFileIndexHigh, info.nFileIndexLow};
}
DWORD WINAPI rightsOfLevel(HANDLE level, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*, PSID*, PACL*, PACL*,
                           PSECURITY_DESCRIPTOR* descriptor) {
    const UniqueFileHandle open(CreateFileW(openToEveryone.c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const bool everyone = open && fileIndexOf(open.get()) == fileIndexOf(level);
    const wchar_t* sddl = everyone ? L"O:BAD:(A;OICI;FA;;;WD)" : L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, descriptor, nullptr)
               ? ERROR_SUCCESS
               : GetLastError();
}
BOOL WINAPI volumeWithRights(LPCWSTR, LPWSTR, DWORD, LPDWORD, LPDWORD, LPDWORD flags, LPWSTR, DWORD) {
    *flags = FILE_PERSISTENT_ACLS;
    return TRUE;
}

// With administrator rights such a folder is also judged as the
// installation folder is (Wine enforces no rights: the platform's answers
// are played): a level that others may change refuses the run before
// anything is made. Without those rights, inside the profile and for all
// users it is not judged.
TEST_F(InstallRunTest, WithAdministratorRightsAShellFolderOutsideTheProfileIsJudgedAsAnInstallationFolder) {
    const struct {
        const char* what;
        bool insideProfile, allUsers;
        int privileges;
        int open;  // the csidl of the shell folder that others may change; -1: none
        bool named;
    } rows[] = {
        {"documents outside the profile", false, false, 1, CSIDL_PERSONAL, true},
        {"start menu outside the profile", false, false, 1, CSIDL_PROGRAMS, true},
        {"desktop outside the profile", false, false, 1, CSIDL_DESKTOP, true},
        {"outside the profile, nothing open", false, false, 1, -1, false},
        {"outside the profile, no administrator rights", false, false, 0, CSIDL_PERSONAL, false},
        {"documents inside the profile", true, false, 1, CSIDL_PERSONAL, false},
        {"all users' documents, the profile elsewhere", false, true, 1, CSIDL_COMMON_DOCUMENTS, false},
    };
    PlayedSeam<LevelRightsApi> rights(levelRightsApi);
    levelRightsApi.getSecurityInfo = rightsOfLevel;
    levelRightsApi.getVolumeInformation = volumeWithRights;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ShellAnswers::profile = row.insideProfile ? root : root + L"profile\\";
        freshFolders();
        request.allUsersAsked = row.allUsers;
        request.privileges = row.privileges;
        openToEveryone = row.open < 0 ? std::wstring() : shellFolderOf(row.open);
        struct : PreparationHook {
            bool goOnWithoutCadProgram() override { return true; }
        } goOn;
        const PreparedRun run = prepareRun(request.parentFolder, request, goOn);
        EXPECT_EQ(run.refusal, row.named ? Refusal::folderOthersCanChange : Refusal::none);
        EXPECT_EQ(run.changeableFolder, row.named ? openToEveryone : L"");
        EXPECT_EQ(exists(run.folders.installDir), !row.named);
    }
}

// Earlier files planted as second names of another file in the shared
// folders: the user database and the uninstall record are replaced but
// never read or copied, and the other file keeps its bytes.
TEST_F(InstallRunTest, PlantedHardLinksAreReplacedNeverReadOrCopied) {
    const std::string victimBytes = "another user's bytes\r\n";
    for (const std::wstring& name : {f.documents + L"TolvaDllDB.sqlite", f.installDir + L"unInstall.ini"}) {
        SCOPED_TRACE(narrow(name));
        freshFolders();
        const std::wstring victim = root + L"victim.dat";
        ASSERT_TRUE(writeFileBytes(victim, victimBytes));
        makeFolder(f.documents);
        makeFolder(f.installDir);
        ASSERT_TRUE(CreateHardLinkW(name.c_str(), victim.c_str(), nullptr));
        reporter = Recorder();
        EXPECT_EQ(runInstallationInto(f, request, reporter).result, InstallResult::installed);
        EXPECT_EQ(readFileBytes(victim), victimBytes);
        for (const std::wstring& file : listTree(f.documents))
            EXPECT_NE(readFileBytes(f.documents + file), victimBytes) << narrow(file);
        expectFreshRecord(f.installDir, f.documents, f.startMenu, f.desktopLink);
    }
}

// An empty CAD path (the user answered the wizard's question with yes): the
// settings file gets the key with nothing after it.
TEST_F(InstallRunTest, AnEmptyCadPathGivesAnEmptyCadAppLine) {
    request.cadPath.clear();
    EXPECT_EQ(runInstallationInto(f, request, reporter).result, InstallResult::installed);
    EXPECT_EQ(readFileBytes(f.documents + L"arvex.ini"), documentsIni(""));
    expectTextFiles(f);
}

// A CAD path taken after the question with control characters in it (a
// pasted tab or line break) loses them: the settings file keeps its lines.
TEST_F(InstallRunTest, ControlCharactersOfTheCadPathNeverReachTheSettingsFile) {
    const std::wstring cad = request.cadPath;
    const size_t cut = cad.rfind(L'\\') + 1;
    for (const std::wstring& taken : {cad.substr(0, cut) + L"\t" + cad.substr(cut), L"\r\n" + cad + L"\n",
                                      cad.substr(0, cut) + L"\x1F\r" + cad.substr(cut)}) {
        SCOPED_TRACE(narrow(taken));
        freshFolders();
        request.cadPath = taken;
        EXPECT_EQ(runInstallationInto(f, request, reporter).result, InstallResult::installed);
        EXPECT_EQ(readFileBytes(f.documents + L"arvex.ini"), documentsIni(ansi(cad)));
    }
}

// A special folder that the shell cannot supply is reported as a folder that
// cannot be made, named below a lone backslash, and is never turned into a
// folder under the root of the current drive.
TEST_F(InstallRunTest, ALoneBackslashIsAFolderThatCannotBeMade) {
    ASSERT_FALSE(exists(L"\\" + kLevels)) << "left over from elsewhere";
    const std::wstring withErrors = L"summary: " + expectedMessage(msgInstalledWithErrors, false);

    ShellAnswers::missing = {CSIDL_PERSONAL};
    InstallFolders folders = installFoldersFor(request);
    EXPECT_TRUE(folders.documentsMissing);
    InstallOutcome outcome = runInstallationInto(installFoldersFor(request), request, reporter);
    EXPECT_FALSE(outcome.payloadInstalled);
    EXPECT_EQ(outcome.failures, 2);
    EXPECT_EQ(reporter.events,
              (std::vector<std::wstring>{L"clear",
                                         L"error: " + expectedMessage(msgFolderNotCreated, false) + L"\\" + kLevels + L"\\" +
                                             expectedMessage(msgRestartAsAdministrator, false),
                                         withErrors}));
    ASSERT_EQ(reporter.log.size(), 14u);
    EXPECT_EQ(reporter.log[13], expectedMessage(msgFileNotCreated, false) + L"\\" + kLevels + L"\\TolvaDllDB.sqlite.zip" +
                                    expectedMessage(msgRestartAsAdministrator, false));
    EXPECT_FALSE(exists(L"\\" + kLevels));
    EXPECT_FALSE(exists(L"\\Pelko IT Solutions LTD"));

    removeTree(root + L"programs");
    ShellAnswers::missing = {CSIDL_PROGRAMS, CSIDL_DESKTOP};
    reporter = Recorder();
    folders = installFoldersFor(request);
    outcome = runInstallationInto(installFoldersFor(request), request, reporter);
    EXPECT_TRUE(outcome.payloadInstalled);
    EXPECT_EQ(outcome.failures, 5);
    EXPECT_EQ(reporter.events,
              (std::vector<std::wstring>{
                  L"clear", L"error: " + expectedMessage(msgFolderNotCreated, false) + L"\\" + kLevels + expectedMessage(msgRestartAsAdministrator, false),
                  L"error: " + expectedMessage(msgFolderNotCreated, false) + L"\\" + expectedMessage(msgRestartAsAdministrator, false), withErrors}));
    ASSERT_EQ(reporter.log.size(), 23u);
    EXPECT_EQ(std::vector<std::wstring>(reporter.log.end() - 3, reporter.log.end()),
              (std::vector<std::wstring>{expectedMessage(msgDesktopIconFailed, false), expectedMessage(msgStartMenuItemFailed, false),
                                         expectedMessage(msgUninstallerItemFailed, false)}));
    const std::wstring record = folders.installDir + L"unInstall.ini";
    EXPECT_EQ(narrow(profileValue(record, L"defaults", L"programPath")), narrow(folders.installDir));
    EXPECT_EQ(narrow(profileValue(record, L"defaults", L"startMenuPath")), "<missing>");
    EXPECT_EQ(narrow(profileValue(record, L"defaults", L"desktopIcon")), "<missing>");
    EXPECT_FALSE(exists(L"\\" + kLevels));
    EXPECT_FALSE(exists(L"\\Arvex.lnk"));
}

// A write that is denied in a guarded folder (the documents, shared documents
// or desktop folder, where controlled folder access blocks programs not on
// its list) to a run that has administrator rights: restarting as
// administrator cannot help, so the line names the security software and
// the closing box is not msgNotInstalled. Anywhere else, without those rights
// or for another error, the run says what it always said.
TEST_F(InstallRunTest, ADeniedWriteInAGuardedFolderWithAdministratorRightsNamesSecuritySoftware) {
    const std::wstring restart = expectedMessage(msgRestartAsAdministrator, false);
    const std::wstring blocked = expectedMessage(msgBlockedBySecuritySoftware, false);
    const struct {
        const char* what;
        bool administrator;
        int csidl;  // 0: the installation folder
        DWORD error;
        bool named;
    } advice[] = {
        {"documents", true, CSIDL_PERSONAL, ERROR_ACCESS_DENIED, true},
        {"shared documents", true, CSIDL_COMMON_DOCUMENTS, ERROR_ACCESS_DENIED, true},
        {"desktop", true, CSIDL_DESKTOPDIRECTORY, ERROR_ACCESS_DENIED, true},
        {"all users' desktop", true, CSIDL_COMMON_DESKTOPDIRECTORY, ERROR_ACCESS_DENIED, true},
        {"start menu", true, CSIDL_PROGRAMS, ERROR_ACCESS_DENIED, false},
        {"installation folder", true, 0, ERROR_ACCESS_DENIED, false},
        {"documents, the disk full", true, CSIDL_PERSONAL, ERROR_DISK_FULL, false},
        {"documents, no administrator rights", false, CSIDL_PERSONAL, ERROR_ACCESS_DENIED, false},
    };
    for (const auto& row : advice) {
        SCOPED_TRACE(row.what);
        WriteAdvice a;
        a.administrator = row.administrator;
        const std::wstring path =
            (row.csidl ? std::wstring(ShellAnswers::folder(row.csidl)) : std::wstring(f.installDir)) + L"x.zip";
        EXPECT_EQ(std::wstring(a.after(path, row.error)), row.named ? blocked : restart);
        EXPECT_EQ(a.blocked, row.named);
    }

    // A whole run whose user database cannot be put in place.
    static std::wstring deniedTarget;
    deniedTarget = f.documents + L"TolvaDllDB.sqlite";
    PlayedSeam<decltype(replaceMoveFile)> moves(replaceMoveFile, winapi([](HANDLE file, LPCWSTR from, LPCWSTR to, DWORD flags) {
        if (deniedTarget == to) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return moveOpenFile(file, from, to, flags);
    }));
    PlayedSeam<decltype(fileRetryPause)> noWaits(fileRetryPause, [](DWORD) {});
    for (int privileges : {1, 0}) {
        SCOPED_TRACE(privileges);
        freshFolders();
        reporter = Recorder();
        request.privileges = privileges;
        const InstallOutcome outcome = runInstallationInto(installFoldersFor(request), request, reporter);
        EXPECT_FALSE(outcome.payloadInstalled);
        EXPECT_EQ(outcome.result, InstallResult::rolledBack);
        EXPECT_TRUE(rightsLikelyCause(outcome));
        EXPECT_EQ(outcome.blockedInGuardedFolder, privileges == 1);
        EXPECT_EQ(std::wstring(notInstalledText(outcome)),
                  expectedMessage(privileges == 1 ? msgNotInstalledBlocked : msgNotInstalled, false));
        const std::wstring line = expectedMessage(msgFileNotCreated, false) + installFoldersFor(request).documents +
                                  L"TolvaDllDB.sqlite" + (privileges == 1 ? blocked : restart);
        EXPECT_NE(std::find(reporter.log.begin(), reporter.log.end(), line), reporter.log.end()) << joined(reporter.log);
    }
}

UnicodeString profileOfMe(int csidl) { return csidl == CSIDL_PROFILE ? L"C:\\Users\\me\\" : L""; }
UnicodeString noProfile(int) { return UnicodeString(); }

// Which shell folders are taken as the system gave them: all users' always;
// a user's only inside that user's profile, by whole levels in any letter
// case, and not through "." or ".." levels; none while the shell names no
// profile.
TEST(ShellFolderTrust, APerUserFolderIsTrustedOnlyInsideTheUsersProfile) {
    PlayedSeam<SpecialFolderFn> folders(installSpecialFolder, profileOfMe);
    const struct {
        const wchar_t* folder;
        bool perUser, trusted;
    } rows[] = {
        {L"C:\\Users\\me\\Documents", true, true},
        {L"c:\\USERS\\ME\\Documents\\", true, true},
        {L"C:\\Users\\me", true, true},
        {L"C:\\Users\\me\\OneDrive\\Desktop", true, true},
        {L"C:\\Users\\me2\\Documents", true, false},
        {L"C:\\Users", true, false},
        {L"D:\\Documents", true, false},
        {L"\\\\server\\home\\me\\Documents", true, false},
        {L"C:\\Users\\me\\..\\..\\Tools", true, false},
        {L"C:\\Users\\me\\Docs/../../../Tools", true, false},
        {L"D:\\Public\\Documents", false, true},
        {L"C:\\Users\\me\\..\\..\\Tools", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(narrow(row.folder) + (row.perUser ? " (the user's)" : " (all users')"));
        EXPECT_EQ(std::wstring(trustedShellBase(row.folder, row.perUser)), row.trusted ? row.folder : L"");
    }
    PlayedSeam<SpecialFolderFn> none(installSpecialFolder, noProfile);
    EXPECT_EQ(std::wstring(trustedShellBase(L"C:\\Users\\me\\Documents", true)), L"");
    EXPECT_EQ(std::wstring(trustedShellBase(L"C:\\Users\\Public\\Documents", false)), L"C:\\Users\\Public\\Documents");
}

// The table of folders with the shell's real answers: all users only when
// asked for with privilege 1; the parent folder gets one backslash before the
// two levels.
TEST(InstallFolders, AllUsersOnlyWhenAskedForWithPrivilegeOne) {
    struct Row {
        bool asked;
        int privileges;
        bool allUsers;
    };
    for (const Row row : {Row{true, 1, true}, Row{true, 0, false}, Row{false, 1, false}, Row{false, 0, false}}) {
        SCOPED_TRACE(std::to_string(row.asked) + "/" + std::to_string(row.privileges));
        InstallRequest r;
        r.parentFolder = L"D:\\Tools";
        r.allUsersAsked = row.asked;
        r.privileges = row.privileges;
        const InstallFolders f = installFoldersFor(r);
        EXPECT_EQ(f.allUsers, row.allUsers);
        EXPECT_EQ(narrow(f.installDir), "D:\\Tools\\Pelko IT Solutions LTD\\Arvex\\");
        auto folder = [](int csidl) {
            wchar_t path[MAX_PATH] = {};
            SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
            return IncludeTrailingPathDelimiter(path);
        };
        EXPECT_EQ(narrow(f.documents),
                  narrow(folder(row.allUsers ? CSIDL_COMMON_DOCUMENTS : CSIDL_PERSONAL) + kLevels + L"\\"));
        EXPECT_EQ(narrow(f.startMenu), narrow(folder(row.allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + kLevels));
        EXPECT_EQ(narrow(f.desktopLink),
                  narrow(folder(row.allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY) + L"Arvex.lnk"));
    }
    InstallRequest r;
    r.parentFolder = L"D:\\Tools\\";
    EXPECT_EQ(narrow(installFoldersFor(r).installDir), "D:\\Tools\\Pelko IT Solutions LTD\\Arvex\\");
}

TEST(InstallFolders, CompanyAndProductBelowTheFieldWithOneBackslashEach) {
    EXPECT_EQ(narrow(installFolderFor(L"D:\\Tools")), "D:\\Tools\\Pelko IT Solutions LTD\\Arvex\\");
    EXPECT_EQ(narrow(installFolderFor(L"D:\\Tools\\")), "D:\\Tools\\Pelko IT Solutions LTD\\Arvex\\");
    EXPECT_EQ(narrow(installFolderFor(L"D:\\")), "D:\\Pelko IT Solutions LTD\\Arvex\\");
    // An empty field: the two levels below the current drive's root.
    EXPECT_EQ(narrow(installFolderFor(L"")), "\\Pelko IT Solutions LTD\\Arvex\\");
}

std::wstring currentFolder() {
    wchar_t buffer[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, buffer);
    return IncludeTrailingPathDelimiter(buffer);
}

// Relative and empty texts are taken from the current folder; full paths
// come back in their plain form.
TEST(InstallField, TheFieldBecomesAFullPath) {
    const std::wstring cwd = currentFolder();
    struct Row {
        std::wstring field, expected;
    };
    const Row rows[] = {
        {L"Arvex", cwd + L"Arvex"},
        {L"a\\b\\", cwd + L"a\\b\\"},
        {L"", cwd.substr(0, 3)},
        {L"\\", cwd.substr(0, 3)},
        {L"C:\\x\\..\\y\\", L"C:\\y\\"},
        {L"C:/x/y", L"C:\\x\\y"},
        {L"D:\\Tools\\", L"D:\\Tools\\"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(narrow(fullInstallField(row.field)), narrow(row.expected)) << narrow(row.field);
}

TEST(InstallField, FoldersThatARunMustNotUse) {
    const std::wstring base = L"C:\\p\\";
    auto folders = [](const std::wstring& installDir) {
        InstallFolders f;
        f.installDir = installDir;
        f.documents = L"C:\\users\\me\\Documents\\Pelko IT Solutions LTD\\Arvex\\";
        return f;
    };
    // "support\kerfset.shx.<8 digits>.new", the longest temporary name, is 32 units.
    const std::wstring fits = base + std::wstring(259 - 32 - base.size() - 1, L'x') + L"\\";
    ASSERT_EQ(fits.size() + 32, 259u);
    struct Row {
        const char* what;
        std::wstring installDir;
        bool usable;
    };
    const Row rows[] = {
        {"a plain folder", L"C:\\Program Files\\Pelko IT Solutions LTD\\Arvex\\", true},
        {"the longest path just fits", fits, true},
        {"one unit more does not", fits.substr(0, fits.size() - 1) + L"xx\\", false},
        {"a line feed", L"C:\\a\nb\\Pelko IT Solutions LTD\\Arvex\\", false},
        {"a carriage return", L"C:\\a\rb\\Pelko IT Solutions LTD\\Arvex\\", false},
        {"a tab", L"C:\\a\tb\\Pelko IT Solutions LTD\\Arvex\\", false},
        {"the documents folder, in other letter case",
         L"c:\\USERS\\me\\documents\\Pelko IT Solutions LTD\\Arvex\\", false},
    };
    for (const Row& row : rows) EXPECT_EQ(installFolderUsable(folders(row.installDir)), row.usable) << row.what;
}

}  // namespace
