// The product files replaced all together or not at all, the settings files
// replaced whole, and the run over an earlier installation that one of them
// stops: real files below a temporary folder of the test's own; the renames
// and the Restart Manager go through their seams where a fault must be made.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "expectedMessages.h"
#include "install/installRun.h"
#include "install/replaceFiles.h"
#include "install/textFiles.h"
#include "install/uninstallRecord.h"
#include "lang/languageTables.h"
#include "system/Handles.h"
#include "system/accessRights.h"
#include "system/fileRetry.h"
#include "system/restartManager.h"
#include "system/safeFiles.h"
#include "playedSeam.h"
#include "recordingReporter.h"
#include "testSupport.h"
#include "winapiFunction.h"

namespace {

using Recorder = RecordingReporter;

std::wstring en(TMessage name) { return expectedMessage(name, false); }

// The `failAt`-th rename (counted from 1) fails, the others work; 0 none.
// The failed one fails again whenever it is tried, as for missing rights.
int moves = 0, failAt = 0;
std::wstring failedFrom, failedTo;
BOOL WINAPI failingMove(HANDLE file, LPCWSTR from, LPCWSTR to, DWORD flags) {
    if ((failAt != 0 && ++moves == failAt) || (failedFrom == from && failedTo == to)) {
        failedFrom = from;
        failedTo = to;
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return moveOpenFile(file, from, to, flags);
}

// The waits for a file in use take no time here; each is counted, and the
// handle `releaseAt` is closed at that pause (0: never).
int pauses = 0, releaseAt = 0;
UniqueFileHandle* releasing = nullptr;
void countPause(DWORD) {
    if (++pauses == releaseAt && releasing) releasing->reset();
}

bool (*const savedFlush)(HANDLE, const std::wstring&) = replaceFlush;

class ReplaceFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fillStringResFor(0x0409);
        root = freshTempDir(L"install-replace");
        moves = 0;
        failAt = 0;
        failedFrom.clear();
        failedTo.clear();
        replaceMoveFile = failingMove;
        pauses = 0;
        releaseAt = 0;
        releasing = nullptr;
        previousPause = fileRetryPause;
        fileRetryPause = countPause;
    }
    void TearDown() override {
        fileRetryPause = previousPause;
        replaceMoveFile = moveOpenFile;
        replaceFlush = savedFlush;
        restartManagerApi = nullptr;
        shortPathName = GetShortPathNameW;
        removeTree(root);
    }
    // Three targets: two earlier files (one read-only), one new; each with
    // its new bytes waiting.
    void prepare(TFileReplacement& r) {
        writeFileBytes(root + L"a.dll", "earlier a");
        writeFileBytes(root + L"b.exe", "earlier b");
        SetFileAttributesW((root + L"b.exe").c_str(), FILE_ATTRIBUTE_READONLY);
        for (const wchar_t* name : {L"a.dll", L"b.exe", L"c.shx"}) {
            writeFileBytes(freshNameOf(root + name), std::string("new ") + narrow(name));
            r.add(root + name);
        }
    }
    std::wstring root;
    Recorder reporter;
    void (*previousPause)(DWORD) = nullptr;
};

// A run's folders in a test's tree (`root`), as the program's names place them:
// "programs" for the installation folder, "documents", "menu", "desktop".
InstallFolders foldersBelow(const std::wstring& root) {
    InstallFolders f;
    f.installDir = root + L"programs\\Pelko IT Solutions LTD\\Arvex\\";
    f.documents = root + L"documents\\Pelko IT Solutions LTD\\Arvex\\";
    f.startMenu = root + L"menu\\Pelko IT Solutions LTD\\Arvex";
    f.desktopLink = root + L"desktop\\Arvex.lnk";
    return f;
}

// Every rename of the replacement in turn fails: whatever had been moved is
// moved back, the read-only file is read-only again, each put-back file is
// logged, and no new or backup file stays.
TEST_F(ReplaceFiles, AFailedRenameAtAnyStepPutsEveryFileBack) {
    // Renames of a good run: a aside, a in, b aside, b in, c in.
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        removeTree(root);
        makeFolder(root);
        reporter = Recorder();
        TFileReplacement r(reporter);
        prepare(r);
        const auto before = snapshotTree(root);
        moves = 0;
        failAt = step;
        failedFrom.clear();
        failedTo.clear();
        EXPECT_FALSE(r.replaceAll());
        auto after = snapshotTree(root);
        auto expected = before;
        // The new files waited beside their targets; they are gone.
        expected.erase(std::remove_if(expected.begin(), expected.end(),
                                      [](const auto& f) { return f.first.size() > 4 && f.first.substr(f.first.size() - 4) == L".new"; }),
                       expected.end());
        EXPECT_EQ(after, expected);
        EXPECT_TRUE(GetFileAttributesW((root + L"b.exe").c_str()) & FILE_ATTRIBUTE_READONLY);
        ASSERT_FALSE(reporter.log.empty());
        EXPECT_EQ(reporter.log.back(), en(msgInstallationUndone));
        const int restored = static_cast<int>(std::count_if(reporter.log.begin(), reporter.log.end(), [](const std::wstring& l) {
            return l.rfind(en(msgFileRestored), 0) == 0;
        }));
        EXPECT_EQ(restored, step <= 1 ? 0 : step <= 3 ? 1 : 2);
        EXPECT_TRUE(reporter.events.empty());
    }
}

// A good replacement: the new bytes in place, the read-only earlier file
// replaced by a writable new one, no backup left.
TEST_F(ReplaceFiles, AGoodReplacementLeavesOnlyTheNewFiles) {
    TFileReplacement r(reporter);
    prepare(r);
    EXPECT_TRUE(r.replaceAll());
    const TreeSnapshot expected = {{L"a.dll", "new a.dll"}, {L"b.exe", "new b.exe"}, {L"c.shx", "new c.shx"}};
    EXPECT_EQ(snapshotTree(root), expected);
    EXPECT_FALSE(GetFileAttributesW((root + L"b.exe").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(reporter.log.empty());
}

// The flush protects earlier files: each new file that replaces one is on the
// disk before any name changes (its target still holds the earlier bytes);
// a file with no earlier one is left to the cache.
std::vector<std::pair<std::wstring, std::string>> flushed;  // the new file, its target's bytes then
bool recordingFlush(HANDLE, const std::wstring& path) {
    const std::wstring target = path.substr(0, path.size() - kSideNameExtra);
    flushed.push_back({path, GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES ? "" : readFileBytes(target)});
    return true;
}

TEST_F(ReplaceFiles, OnlyNewFilesThatReplaceEarlierOnesAreFlushedBeforeTheRenames) {
    flushed.clear();
    replaceFlush = recordingFlush;
    TFileReplacement r(reporter);
    prepare(r);
    EXPECT_TRUE(r.replaceAll());
    const decltype(flushed) expected = {{freshNameOf(root + L"a.dll"), "earlier a"},
                                        {freshNameOf(root + L"b.exe"), "earlier b"}};
    EXPECT_EQ(flushed, expected);
}

// From its flush to its rename each new file is held: its name cannot be
// moved by anyone, and it is moved in through that handle; where Windows has
// no rename through a handle (XP) the replacement works as well, by name.
std::vector<std::wstring> swapsRefused;  // the new files whose name could not be moved at the flush
bool tryingToSwap(HANDLE, const std::wstring& path) {
    if (!MoveFileExW(path.c_str(), (path + L".swapped").c_str(), 0) && GetLastError() == ERROR_SHARING_VIOLATION)
        swapsRefused.push_back(path);
    return true;
}
std::vector<std::pair<std::wstring, bool>> movesSeen;  // the target of each rename, with or without a handle
BOOL WINAPI recordingMove(HANDLE file, LPCWSTR from, LPCWSTR to, DWORD flags) {
    movesSeen.push_back({to, file != nullptr});
    return moveOpenFile(file, from, to, flags);
}

TEST_F(ReplaceFiles, EachNewFileIsHeldFromItsFlushAndMovedInThroughItsHandle) {
    const auto realRename = renameByHandleApi;
    for (const bool throughHandle : {true, false}) {
        SCOPED_TRACE(throughHandle);
        removeTree(root);
        makeFolder(root);
        swapsRefused.clear();
        movesSeen.clear();
        renameByHandleApi = throughHandle ? realRename : nullptr;
        // Where the rename goes by name the name can be moved: not tried.
        replaceFlush = throughHandle ? tryingToSwap : savedFlush;
        replaceMoveFile = recordingMove;
        TFileReplacement r(reporter);
        prepare(r);
        const bool replaced = r.replaceAll();
        renameByHandleApi = realRename;
        EXPECT_TRUE(replaced);
        const TreeSnapshot expected = {{L"a.dll", "new a.dll"}, {L"b.exe", "new b.exe"}, {L"c.shx", "new c.shx"}};
        EXPECT_EQ(snapshotTree(root), expected);
        if (throughHandle) {
            EXPECT_EQ(swapsRefused,
                      (std::vector<std::wstring>{freshNameOf(root + L"a.dll"), freshNameOf(root + L"b.exe")}));
        }
        // Aside by name (a.dll, b.exe), in with the new file's handle.
        const decltype(movesSeen) moves = {{backupNameOf(root + L"a.dll"), false}, {root + L"a.dll", true},
                                           {backupNameOf(root + L"b.exe"), false}, {root + L"b.exe", true},
                                           {root + L"c.shx", true}};
        EXPECT_EQ(movesSeen, moves);
    }
}

// A target that another handle holds without sharing: named in the log and
// in an error box; with a Restart Manager that names the holder, the program
// too; everything rolled back.
const RM_PROCESS_INFO* fakeList = nullptr;
const RestartManagerApi fakeRestartManager = {
    winapi([](DWORD* session, DWORD, WCHAR*) -> DWORD { *session = 7; return ERROR_SUCCESS; }),
    winapi([](DWORD) -> DWORD { return ERROR_SUCCESS; }),
    winapi([](DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*) -> DWORD { return ERROR_SUCCESS; }),
    winapi([](DWORD, UINT* needed, UINT* count, RM_PROCESS_INFO* info, DWORD*) -> DWORD {
        *needed = 1;
        if (*count < 1 || !info) return ERROR_MORE_DATA;
        info[0] = *fakeList;
        *count = 1;
        return ERROR_SUCCESS;
    }),
};

TEST_F(ReplaceFiles, AFileInUseIsNamedWithItsProgramAndNothingIsReplaced) {
    RM_PROCESS_INFO holder{};
    wcscpy(holder.strAppName, L"progeCAD");
    fakeList = &holder;
    for (bool withRestartManager : {false, true}) {
        SCOPED_TRACE(withRestartManager);
        removeTree(root);
        makeFolder(root);
        reporter = Recorder();
        restartManagerApi = withRestartManager ? &fakeRestartManager : nullptr;
        replaceMoveFile = moveOpenFile;
        TFileReplacement r(reporter);
        prepare(r);
        const auto before = snapshotTree(root);
        {
            UniqueFileHandle held(CreateFileW((root + L"b.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held.valid());
            EXPECT_FALSE(r.replaceAll());
        }
        std::wstring text = en(msgFileInUse) + root + L"b.exe";
        // Wine's own Restart Manager names no program.
        if (withRestartManager) text += en(msgFileInUseBy) + L"progeCAD";
        EXPECT_EQ(reporter.events, std::vector<std::wstring>{L"error: " + text});
        EXPECT_EQ(reporter.log, (std::vector<std::wstring>{text, en(msgFileRestored) + root + L"a.dll", en(msgInstallationUndone)}));
        auto expected = before;
        expected.erase(std::remove_if(expected.begin(), expected.end(),
                                      [](const auto& f) { return f.first.size() > 4 && f.first.substr(f.first.size() - 4) == L".new"; }),
                       expected.end());
        EXPECT_EQ(snapshotTree(root), expected);
    }
}

// A target held for a moment, as a virus scanner holds a file: the
// replacement waits and succeeds, with nothing to report.
TEST_F(ReplaceFiles, AFileHeldForAMomentIsWaitedFor) {
    TFileReplacement r(reporter);
    prepare(r);
    replaceMoveFile = moveOpenFile;
    UniqueFileHandle held(CreateFileW((root + L"b.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.valid());
    releasing = &held;
    releaseAt = 3;
    EXPECT_TRUE(r.replaceAll());
    EXPECT_EQ(pauses, 3);
    const TreeSnapshot expected = {{L"a.dll", "new a.dll"}, {L"b.exe", "new b.exe"}, {L"c.shx", "new c.shx"}};
    EXPECT_EQ(snapshotTree(root), expected);
    EXPECT_TRUE(reporter.log.empty());
    EXPECT_TRUE(reporter.events.empty());
}

// A target that stays in use after the waits is put to the reporter, as
// often as it answers "try again"; "give up" rolls back.
struct Asking : Recorder {
    std::vector<bool> answers;
    UniqueFileHandle* held = nullptr;
    bool retryFileInUse(const UnicodeString& text) override {
        events.push_back(L"retry? " + text);
        const bool again = events.size() <= answers.size() && answers[events.size() - 1];
        // The user closed the program before the last "Retry".
        if (again && events.size() == answers.size() && held) held->reset();
        return again;
    }
};

TEST_F(ReplaceFiles, AFileThatStaysInUseIsPutToTheUser) {
    const struct Row {
        const char* what;
        std::vector<bool> answers;
        bool replaced;
    } rows[] = {{"Retry once it is free", {true}, true},
                {"Cancel", {false}, false},
                {"Retry while still held, then Cancel", {true, false}, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        removeTree(root);
        makeFolder(root);
        replaceMoveFile = moveOpenFile;
        Asking asking;
        asking.answers = row.answers;
        TFileReplacement r(asking);
        prepare(r);
        const auto before = snapshotTree(root);
        UniqueFileHandle held(
            CreateFileW((root + L"b.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.valid());
        if (row.replaced) asking.held = &held;
        EXPECT_EQ(r.replaceAll(), row.replaced);
        EXPECT_EQ(r.fileInUse(), !row.replaced);
        held.reset();
        const std::wstring text = en(msgFileInUse) + root + L"b.exe";
        EXPECT_EQ(asking.events, std::vector<std::wstring>(row.answers.size(), L"retry? " + text));
        std::vector<std::wstring> log(row.answers.size(), text);
        if (row.replaced) {
            const TreeSnapshot expected = {
                {L"a.dll", "new a.dll"}, {L"b.exe", "new b.exe"}, {L"c.shx", "new c.shx"}};
            EXPECT_EQ(snapshotTree(root), expected);
        } else {
            log.push_back(en(msgFileRestored) + root + L"a.dll");
            log.push_back(en(msgInstallationUndone));
            auto expected = before;
            expected.erase(std::remove_if(expected.begin(), expected.end(),
                                          [](const auto& f) { return f.first.size() > 4 && f.first.substr(f.first.size() - 4) == L".new"; }),
                           expected.end());
            EXPECT_EQ(snapshotTree(root), expected);
        }
        EXPECT_EQ(asking.log, log);
    }
}

// The user's database: an earlier one that differs from the shipped bytes is
// kept under a dated name, logged; when the run rolls back, the earlier
// database is in place again and the copy goes, logged too. One with the
// shipped bytes is replaced without a copy.
TEST_F(ReplaceFiles, AnEarlierDatabaseThatDiffersIsKeptUnderADatedName) {
    const std::wstring db = root + L"TolvaDllDB.sqlite";
    struct Row {
        const char* what;
        std::string earlier;
        bool failLater;
    } rows[] = {{"user data", "the user's rows", false},
                {"user data, rolled back", "the user's rows", true},
                {"shipped bytes", "shipped", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        removeTree(root);
        makeFolder(root);
        reporter = Recorder();
        writeFileBytes(db, row.earlier);
        writeFileBytes(freshNameOf(db), "shipped");
        writeFileBytes(root + L"z.dll", "earlier z");
        writeFileBytes(freshNameOf(root + L"z.dll"), "new z");
        TFileReplacement r(reporter);
        r.add(db, true);
        r.add(root + L"z.dll");
        moves = 0;
        failAt = row.failLater ? 3 : 0;  // db aside, db in, z aside fails
        failedFrom.clear();
        failedTo.clear();
        EXPECT_EQ(r.replaceAll(), !row.failLater);
        std::vector<std::wstring> copies;
        for (const auto& f : snapshotTree(root))
            if (f.first.rfind(L"TolvaDllDB.sqlite.", 0) == 0) copies.push_back(f.first);
        if (row.earlier == "shipped") {
            EXPECT_TRUE(copies.empty());
            EXPECT_TRUE(reporter.log.empty());
            continue;
        }
        if (row.failLater) {
            EXPECT_TRUE(copies.empty()) << narrow(copies[0]);
            EXPECT_EQ(readFileBytes(db), row.earlier);
            ASSERT_GE(reporter.log.size(), 3u);
            const std::wstring kept = reporter.log[0].substr(en(msgDatabaseKept).size());
            EXPECT_EQ(reporter.log[0], en(msgDatabaseKept) + kept);
            EXPECT_EQ(reporter.log[reporter.log.size() - 2], en(msgFileRemoved) + kept);
            EXPECT_EQ(reporter.log.back(), en(msgInstallationUndone));
            continue;
        }
        ASSERT_EQ(copies.size(), 1u);
        const std::wstring& copy = copies[0];
        // "TolvaDllDB.sqlite.YYYY-MM-DD-hhmmss.bak"
        EXPECT_EQ(copy.size(), std::wstring(L"TolvaDllDB.sqlite.2026-12-16-095130.bak").size()) << narrow(copy);
        EXPECT_EQ(copy.substr(copy.size() - 4), L".bak");
        EXPECT_EQ(readFileBytes(root + copy), row.earlier);
        ASSERT_FALSE(reporter.log.empty());
        EXPECT_EQ(reporter.log[0], en(msgDatabaseKept) + root + copy);
        EXPECT_EQ(readFileBytes(db), row.failLater ? row.earlier : "shipped");
    }
}

TEST(ReplaceFilesDatedCopyName, TakenNamesGetANumber) {
    const std::wstring root = freshTempDir(L"install-dated");
    SYSTEMTIME t{};
    t.wYear = 2026, t.wMonth = 12, t.wDay = 6, t.wHour = 9, t.wMinute = 5, t.wSecond = 7;
    const std::wstring target = root + L"TolvaDllDB.sqlite";
    EXPECT_EQ(datedCopyNameOf(target, t), target + L".2026-12-06-090507.bak");
    writeFileBytes(target + L".2026-12-06-090507.bak", "x");
    EXPECT_EQ(datedCopyNameOf(target, t), target + L".2026-12-06-090507-2.bak");
    removeTree(root);
}

// A settings file is written whole or not at all: when the new file cannot
// be moved over the earlier one, the earlier one stays and no temporary file.
// Folders planted under the side names (the fixed one of an earlier release,
// and the very name drawn for this file) do not stop it: another name is
// drawn, and the planted folders are left alone.
TEST_F(ReplaceFiles, ASettingsFileThatCannotBeReplacedStaysAsItWas) {
    const std::wstring ini = root + L"arvex.ini";
    writeFileBytes(ini, "earlier settings");
    failAt = 1;
    DWORD error = 0;
    EXPECT_FALSE(replaceFileWith(ini, "new", error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(failedTo, ini);
    EXPECT_EQ(snapshotTree(root), (TreeSnapshot{{L"arvex.ini", "earlier settings"}}));
    failAt = 0;
    failedFrom.clear();
    failedTo.clear();

    const std::wstring drawn = freshNameOf(ini);
    ASSERT_TRUE(makeFolder(drawn));
    ASSERT_TRUE(makeFolder(fixedFreshNameOf(ini)));
    EXPECT_TRUE(replaceFileWith(ini, "new", error));
    EXPECT_EQ(readFileBytes(ini), "new");
    EXPECT_NE(freshNameOf(ini), drawn);
    EXPECT_FALSE(exists(freshNameOf(ini)));
    EXPECT_TRUE(GetFileAttributesW(drawn.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(GetFileAttributesW(fixedFreshNameOf(ini).c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

// A settings file follows the product files: flushed before its rename only
// when it replaces an earlier one, whose bytes the target then still holds.
std::vector<std::string> settingsFlushed;  // the target's bytes at each flush
std::wstring settingsTarget;
bool recordingTextFlush(HANDLE, const std::wstring&) {
    settingsFlushed.push_back(exists(settingsTarget) ? readFileBytes(settingsTarget) : "(none)");
    return true;
}

TEST_F(ReplaceFiles, OnlyASettingsFileThatReplacesAnEarlierOneIsFlushed) {
    settingsTarget = root + L"arvex.ini";
    settingsFlushed.clear();
    replaceFlush = recordingTextFlush;
    DWORD error = 0;
    EXPECT_TRUE(replaceFileWith(settingsTarget, "first", error));
    EXPECT_TRUE(settingsFlushed.empty());
    EXPECT_TRUE(replaceFileWith(settingsTarget, "second", error));
    replaceFlush = savedFlush;
    EXPECT_EQ(settingsFlushed, std::vector<std::string>{"first"});
    EXPECT_EQ(readFileBytes(settingsTarget), "second");
}

// The uninstall record, which the profile functions write by name, takes the
// same way: flushed through the same seam only over an earlier record, which
// the target then still holds; a record whose rename fails is shown and
// counted, the earlier one stays and no new file is left.
TEST_F(ReplaceFiles, AnUninstallRecordIsFlushedAndMovedInAsTheSettingsFilesAre) {
    settingsTarget = root + L"unInstall.ini";
    settingsFlushed.clear();
    replaceFlush = recordingTextFlush;
    wchar_t value[MAX_PATH] = {};
    EXPECT_EQ(writeUninstallRecord(reporter, root, root + L"first\\", L"", L""), 0);
    EXPECT_TRUE(settingsFlushed.empty());
    EXPECT_EQ(writeUninstallRecord(reporter, root, root + L"second\\", L"", L""), 0);
    ASSERT_EQ(settingsFlushed.size(), 1u);
    EXPECT_NE(settingsFlushed[0].find("first\\"), std::string::npos) << settingsFlushed[0];
    GetPrivateProfileStringW(L"defaults", L"documentsPath", L"", value, MAX_PATH, settingsTarget.c_str());
    EXPECT_EQ(std::wstring(value), root + L"second\\");
    EXPECT_TRUE(reporter.events.empty());

    const std::string earlier = readFileBytes(settingsTarget);
    failAt = 1;
    EXPECT_EQ(writeUninstallRecord(reporter, root, root + L"third\\", L"", L""), 1);
    EXPECT_EQ(failedTo, settingsTarget);
    EXPECT_EQ(reporter.events, std::vector<std::wstring>{L"error: In " + settingsTarget + L" kann nicht geschrieben werden"});
    EXPECT_EQ(snapshotTree(root), (TreeSnapshot{{L"unInstall.ini", earlier}}));
}

// A path that the ANSI code page cannot hold and that has no short name is
// never written as a look-alike: the file is logged, shown, counted and left
// as it was.
TEST_F(ReplaceFiles, APathWithoutAnAnsiFormIsNeverWritten) {
    shortPathName = winapi([](LPCWSTR, LPWSTR, DWORD) -> DWORD { return 0; });
    const std::wstring documents = root + L"docs\\";
    makeFolder(documents);
    writeFileBytes(documents + L"arvex.ini", "earlier");
    const std::wstring cad = L"C:\\\u4e2d\u6587\\icad.exe";
    const std::wstring installDir = root + L"prog\u4e2d\\";
    makeFolder(installDir);
    EXPECT_EQ(writeSettingsFiles(reporter, installDir, documents, false, cad), 2);
    EXPECT_EQ(reporter.log, (std::vector<std::wstring>{en(msgCreatingFile) + installDir + L"arvex.ini", en(msgFileOk),
                                                       en(msgCreatingFile) + documents + L"arvex.ini", en(msgPathNotInCodePage) + cad,
                                                       en(msgCreatingFile) + documents + L"arvex.lsp", en(msgPathNotInCodePage) + installDir}));
    EXPECT_EQ(reporter.events, (std::vector<std::wstring>{L"error: " + en(msgPathNotInCodePage) + cad, L"error: " + en(msgPathNotInCodePage) + installDir}));
    EXPECT_EQ(readFileBytes(documents + L"arvex.ini"), "earlier");
    EXPECT_FALSE(exists(documents + L"arvex.lsp"));
}

// The uninstall record that cannot be written is shown through the reporter
// and counted; an earlier record stays as it was.
TEST_F(ReplaceFiles, AnUninstallRecordThatCannotBeWrittenIsCounted) {
    makeFolder(root + L"unInstall.ini");
    EXPECT_EQ(writeUninstallRecord(reporter, root, root + L"docs\\", root + L"menu\\", root + L"Arvex.lnk"), 1);
    ASSERT_FALSE(reporter.events.empty());
    EXPECT_EQ(reporter.events.back(), L"error: In " + root + L"unInstall.ini kann nicht geschrieben werden");
    EXPECT_FALSE(exists(freshNameOf(root + L"unInstall.ini")));
    RemoveDirectoryW((root + L"unInstall.ini").c_str());
    reporter = Recorder();
    writeFileBytes(root + L"unInstall.ini", "[other]\r\nkept=1\r\n");
    EXPECT_EQ(writeUninstallRecord(reporter, root, root + L"docs\\", root + L"menu\\", root + L"Arvex.lnk"), 0);
    EXPECT_TRUE(reporter.events.empty());
    wchar_t value[MAX_PATH] = {};
    GetPrivateProfileStringW(L"other", L"kept", L"", value, MAX_PATH, (root + L"unInstall.ini").c_str());
    EXPECT_STREQ(value, L"1");
    GetPrivateProfileStringW(L"defaults", L"programPath", L"", value, MAX_PATH, (root + L"unInstall.ini").c_str());
    EXPECT_EQ(std::wstring(value), root);
    EXPECT_FALSE(exists(freshNameOf(root + L"unInstall.ini")));
}

// The whole run over an earlier installation, one of whose files another
// handle holds: the run ends rolled back, the earlier installation is as it
// was byte for byte, and the folders the run made are gone again.
TEST_F(ReplaceFiles, ARunOverAnEarlierInstallationRollsBackWhenAFileIsHeld) {
    replaceMoveFile = moveOpenFile;
    InstallFolders f = foldersBelow(root);
    makeFolder(root + L"desktop");
    InstallRequest request;
    request.parentFolder = root + L"programs";
    const char* names[] = {"tolva.dll", "tolvaPrefs.dll", "Arvex.exe", "ArvexUninst.exe"};
    makeFolder(f.installDir + L"support");
    for (const char* n : names) writeFileBytes(f.installDir + std::wstring(n, n + strlen(n)), std::string("earlier ") + n);
    const auto before = snapshotTree(root);
    InstallOutcome outcome;
    {
        UniqueFileHandle held(
            CreateFileW((f.installDir + L"Arvex.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.valid());
        outcome = runInstallationInto(f, request, reporter);
    }
    EXPECT_EQ(outcome.result, InstallResult::rolledBack);
    EXPECT_FALSE(outcome.payloadInstalled);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(snapshotTree(root), before);
    const std::wstring text = en(msgFileInUse) + f.installDir + L"Arvex.exe";
    EXPECT_EQ(reporter.events, (std::vector<std::wstring>{L"error: " + text, L"summary: " + en(msgInstalledWithErrors)}));
    ASSERT_EQ(reporter.log.size(), 14u + 4u);
    EXPECT_EQ(reporter.log[14], text);
    EXPECT_EQ(reporter.log[15], en(msgFileRestored) + f.installDir + L"tolvaPrefs.dll");
    EXPECT_EQ(reporter.log[16], en(msgFileRestored) + f.installDir + L"tolva.dll");
    EXPECT_EQ(reporter.log[17], en(msgInstallationUndone));
}

// Between the check of its folders and its first write another user tries
// to swap a level for a link: every checked level is held, so none of them
// can be renamed away (or removed) to make room for one, and the run
// installs into the levels it checked.
std::vector<std::wstring> swapsTried;
std::vector<DWORD> swapErrors;
void trySwaps(const InstallFolders& f) {
    const std::wstring installProduct = f.installDir.substr(0, f.installDir.size() - 1);
    const std::wstring documentsProduct = f.documents.substr(0, f.documents.size() - 1);
    for (const std::wstring& level : {installProduct.substr(0, installProduct.find_last_of(L'\\')), installProduct,
                                      documentsProduct.substr(0, documentsProduct.find_last_of(L'\\')),
                                      documentsProduct, installProduct + L"\\support"}) {
        swapsTried.push_back(level);
        swapErrors.push_back(MoveFileExW(level.c_str(), (level + L" swapped").c_str(), 0) ? ERROR_SUCCESS
                                                                                          : GetLastError());
    }
}

TEST_F(ReplaceFiles, ALevelSwappedBetweenTheCheckAndTheFirstWriteLeadsNowhere) {
    InstallFolders f = foldersBelow(root);
    makeFolder(root + L"desktop");
    makeFolder(f.installDir + L"support");
    makeFolder(f.documents);
    InstallRequest request;
    request.parentFolder = root + L"programs";
    request.privileges = 1;
    swapsTried.clear();
    swapErrors.clear();
    PlayedSeam<decltype(foldersChecked)> hook(foldersChecked, trySwaps);
    const InstallOutcome outcome = runInstallationInto(f, request, reporter);
    ASSERT_EQ(swapsTried.size(), 5u);
    for (size_t i = 0; i < swapsTried.size(); ++i) {
        EXPECT_NE(swapErrors[i], static_cast<DWORD>(ERROR_SUCCESS)) << narrow(swapsTried[i]);
        EXPECT_FALSE(exists(swapsTried[i] + L" swapped")) << narrow(swapsTried[i]);
    }
    EXPECT_EQ(outcome.result, InstallResult::installed);
    EXPECT_TRUE(exists(f.installDir + L"support\\arvex.lin"));
    EXPECT_TRUE(exists(f.documents + L"TolvaDllDB.sqlite"));
    // The run is over: nothing is held any longer.
    EXPECT_TRUE(MoveFileExW((root + L"programs").c_str(), (root + L"programs moved").c_str(), 0)) << GetLastError();
}

// A level that the run meant to make, made by someone else between the check
// and the making, with rights that let others change it: with administrator
// rights the run refuses it before its first file, as a level that was there.
TEST_F(ReplaceFiles, ALevelMadeByAnotherUserBeforeTheRunMakesItIsJudged) {
    InstallFolders f = foldersBelow(root);
    makeFolder(root + L"desktop");
    makeFolder(root + L"programs");
    makeFolder(f.documents);
    InstallRequest request;
    request.parentFolder = root + L"programs";
    request.privileges = 1;
    static std::wstring planted;
    planted = root + L"programs\\Pelko IT Solutions LTD";
    PlayedSeam<decltype(foldersChecked)> hook(foldersChecked, [](const InstallFolders&) {
        CreateDirectoryW(planted.c_str(), nullptr);
    });
    // Everyone may change the planted level; the others read as they are.
    PlayedSeam<decltype(levelRightsApi.getSecurityInfo)> rights(
        levelRightsApi.getSecurityInfo,
        winapi([](HANDLE level, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID* owner, PSID* group, PACL* dacl,
                  PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) -> DWORD {
            UniqueFileHandle plantedLevel(CreateFileW(planted.c_str(), FILE_READ_ATTRIBUTES,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            BY_HANDLE_FILE_INFORMATION a{}, b{};
            if (plantedLevel && GetFileInformationByHandle(level, &a) &&
                GetFileInformationByHandle(plantedLevel.get(), &b) && a.nFileIndexLow == b.nFileIndexLow &&
                a.nFileIndexHigh == b.nFileIndexHigh)
                return ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:WDD:(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                            descriptor, nullptr)
                           ? ERROR_SUCCESS
                           : GetLastError();
            return realLevelRightsApi.getSecurityInfo(level, type, what, owner, group, dacl, sacl, descriptor);
        }));
    const InstallOutcome outcome = runInstallationInto(f, request, reporter);
    EXPECT_EQ(outcome.result, InstallResult::folderNotWritable);
    EXPECT_FALSE(outcome.payloadInstalled);
    const std::wstring text = en(msgFolderOthersCanChange) + planted;
    EXPECT_EQ(reporter.events, (std::vector<std::wstring>{L"error: " + text, L"summary: " + en(msgInstalledWithErrors)}));
    EXPECT_TRUE(listTree(planted + L"\\").empty()) << joined(listTree(planted + L"\\"));
    EXPECT_TRUE(listTree(f.documents).empty()) << joined(listTree(f.documents));
}

// The installation folder's missing levels are made under a held parent:
// at the moment each of them is made, the level above it (there before, or
// made just now) can be neither renamed away nor replaced, so no link can
// take its place; the run installs.
TEST_F(ReplaceFiles, EachLevelIsMadeOnlyUnderItsHeldParent) {
    InstallFolders f = foldersBelow(root);
    f.allUsers = true;
    makeFolder(root + L"desktop");
    makeFolder(root + L"programs");
    makeFolder(root + L"documents");
    InstallRequest request;
    request.parentFolder = root + L"programs";
    request.privileges = 1;
    static std::vector<std::wstring> made, moved;
    made.clear();
    moved.clear();
    PlayedSeam<AccessRightsApi> seam(accessRightsApi);
    accessRightsApi.createDirectory = winapi([](LPCWSTR path, LPSECURITY_ATTRIBUTES rights) -> BOOL {
        made.push_back(path);
        const std::wstring parent = std::wstring(path).substr(0, std::wstring(path).find_last_of(L'\\'));
        if (MoveFileW(parent.c_str(), (parent + L"-away").c_str())) moved.push_back(parent);
        return CreateDirectoryW(path, rights);
    });
    const InstallOutcome outcome = runInstallationInto(f, request, reporter);
    const std::wstring company = root + L"programs\\Pelko IT Solutions LTD";
    const std::wstring documentsCompany = root + L"documents\\Pelko IT Solutions LTD";
    // The documents folder's levels inherit their rights, and are made
    // without the seam.
    EXPECT_EQ(made, (std::vector<std::wstring>{company, company + L"\\Arvex", company + L"\\Arvex\\support"}));
    EXPECT_TRUE(exists(documentsCompany + L"\\Arvex\\"));
    EXPECT_TRUE(moved.empty()) << narrow(moved.empty() ? std::wstring() : moved.front());
    EXPECT_EQ(outcome.result, InstallResult::installed);
    EXPECT_TRUE(outcome.payloadInstalled);
}

}  // namespace
