// What a run that was cut short left beside an earlier installation, put
// right by the next run before it writes anything. Each row lays out an
// earlier installation with one kind of leftover, then runs the installation
// with a rename made to fail late (the sixth product file's), so that the run
// rolls back: what it leaves is what the repair made of the leftovers, byte
// for byte, and its log begins with the repairs.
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
#include "lang/languageTables.h"
#include "system/safeFiles.h"
#include "recordingReporter.h"
#include "testSupport.h"

namespace {

using Recorder = RecordingReporter;

std::wstring en(TMessage name) { return expectedMessage(name, false); }

// The rename that moves this file aside fails as for missing rights.
std::wstring failingFrom;
BOOL WINAPI failingMove(HANDLE file, LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (failingFrom == from) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return moveOpenFile(file, from, to, flags);
}

// Every level's rights as read through the seam: Everyone may change it.
DWORD WINAPI everyoneMayChange(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*, PSID*, PACL*, PACL*,
                               PSECURITY_DESCRIPTOR* descriptor) {
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:WDD:(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                descriptor, nullptr)
               ? ERROR_SUCCESS
               : GetLastError();
}

const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// The names that Windows is to delete or rename at the next restart.
std::wstring pendingOperations() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
    DWORD size = 0, type = 0;
    std::wstring value;
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        size > 0) {
        value.resize(size / sizeof(wchar_t));
        RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(&value[0]),
                         &size);
    }
    RegCloseKey(key);
    return value;
}

void setPendingOperations(const std::wstring& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    if (value.empty())
        RegDeleteValueW(key, L"PendingFileRenameOperations");
    else
        RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(value.data()),
                       static_cast<DWORD>(value.size() * sizeof(wchar_t)));
    RegCloseKey(key);
}

const wchar_t* const kProductFiles[] = {L"tolva.dll", L"tolvaPrefs.dll", L"Arvex.exe", L"ArvexUninst.exe",
                                        L"support\\kerfset.shx", L"support\\arvex.lin"};

TEST(InterruptedRun, LeftoversOfAnInterruptedRunArePutRightBeforeTheRun) {
    fillStringResFor(0x0409);
    const std::wstring root = freshTempDir(L"install-repair");
    InstallFolders f;
    f.installDir = root + L"programs\\Pelko IT Solutions LTD\\Arvex\\";
    f.documents = root + L"documents\\Pelko IT Solutions LTD\\Arvex\\";
    f.startMenu = root + L"menu\\Pelko IT Solutions LTD\\Arvex";
    f.desktopLink = root + L"desktop\\Arvex.lnk";
    const std::wstring db = f.documents + L"TolvaDllDB.sqlite";

    struct Row {
        const char* what;
        // Relative to the installation folder, or to the documents folder
        // where the name starts with '>'.
        std::vector<std::pair<std::wstring, std::string>> leftovers;
        std::vector<std::wstring> removed;  // before the leftovers are laid out
        bool readOnly = false;              // the first leftover
        bool held = false;                  // the first leftover, by another handle
        // The repair's log lines, message number and path relative as above.
        std::vector<std::pair<TMessage, std::wstring>> repairs;
        bool othersMayChange = false;  // every folder level, as its rights are read
    } rows[] = {
        {"a target missing, its backup there",
         {{L"Arvex.exe.old", "earlier Arvex.exe"}},
         {L"Arvex.exe"},
         false,
         false,
         {{msgFileRestored, L"Arvex.exe"}}},
        {"the database missing, its backup there",
         {{L">TolvaDllDB.sqlite.old", "earlier TolvaDllDB.sqlite"}},
         {L">TolvaDllDB.sqlite"},
         false,
         false,
         {{msgFileRestored, L">TolvaDllDB.sqlite"}}},
        {"a backup beside its target",
         {{L"tolva.dll.old", "stale"}},
         {},
         false,
         false,
         {{msgFileRemoved, L"tolva.dll.old"}}},
        {"a read-only backup beside its target",
         {{L"support\\arvex.lin.old", "stale"}},
         {},
         true,
         false,
         {{msgFileRemoved, L"support\\arvex.lin.old"}}},
        {"a new product file and a new settings file",
         {{L"ArvexUninst.exe.new", "partial"}, {L"arvex.ini.new", "partial"}, {L">arvex.lsp.new", "partial"}},
         {},
         false,
         false,
         {{msgFileRemoved, L"ArvexUninst.exe.new"}, {msgFileRemoved, L"arvex.ini.new"}, {msgFileRemoved, L">arvex.lsp.new"}}},
        {"a target missing with both its backup and its new file",
         {{L"tolvaPrefs.dll.old", "earlier tolvaPrefs.dll"}, {L"tolvaPrefs.dll.new", "partial"}},
         {L"tolvaPrefs.dll"},
         false,
         false,
         {{msgFileRestored, L"tolvaPrefs.dll"}, {msgFileRemoved, L"tolvaPrefs.dll.new"}}},
        // The run fails before it would move the database over it.
        {"a backup in use beside its target",
         {{L">TolvaDllDB.sqlite.old", "stale"}},
         {},
         false,
         true,
         {{msgFileRemovedAtRestart, L">TolvaDllDB.sqlite.old"}}},
        // At the restart Windows would delete whatever the name then led to.
        {"a backup in use in a folder that others may change",
         {{L">TolvaDllDB.sqlite.old", "stale"}},
         {},
         false,
         true,
         {},
         true},
        // The names of a run of this release, whatever their digits.
        {"a target missing, its backup there under a drawn name",
         {{L"Arvex.exe.0a1b2c3d.old", "earlier Arvex.exe"}},
         {L"Arvex.exe"},
         false,
         false,
         {{msgFileRestored, L"Arvex.exe"}}},
        {"backups and new files under drawn names",
         {{L"tolva.dll.9F8E7D6C.old", "stale"},
          {L"ArvexUninst.exe.00000000.new", "partial"},
          {L">TolvaDllDB.sqlite.ffffffff.old", "stale"},
          {L"unInstall.ini.12ab34cd.new", "partial"},
          {L">arvex.lsp.5e6f7a8b.new", "partial"}},
         {},
         false,
         false,
         {{msgFileRemoved, L"tolva.dll.9F8E7D6C.old"},
          {msgFileRemoved, L"ArvexUninst.exe.00000000.new"},
          {msgFileRemoved, L">TolvaDllDB.sqlite.ffffffff.old"},
          {msgFileRemoved, L"unInstall.ini.12ab34cd.new"},
          {msgFileRemoved, L">arvex.lsp.5e6f7a8b.new"}}},
        {"names that only look like a run's are not touched",
         {{L"tolva.dll.0a1b2c3.old", "seven digits"},
          {L"tolva.dll.0a1b2c3g.old", "not hexadecimal"},
          {L"tolva.dll.x.0a1b2c3d.old", "another stem"},
          {L"arvex.ini.0a1b2c3d.new.txt", "another ending"}},
         {},
         false,
         false,
         {}},
    };
    auto full = [&](const std::wstring& name) {
        return name[0] == L'>' ? f.documents + name.substr(1) : f.installDir + name;
    };
    const std::wstring pendingBefore = pendingOperations();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        removeTree(root);
        ASSERT_TRUE(makeFolder(f.installDir + L"support"));
        ASSERT_TRUE(makeFolder(f.documents));
        ASSERT_TRUE(makeFolder(root + L"desktop"));
        for (const wchar_t* name : kProductFiles)
            ASSERT_TRUE(writeFileBytes(f.installDir + name, "earlier " + narrow(name)));
        ASSERT_TRUE(writeFileBytes(db, "earlier TolvaDllDB.sqlite"));
        for (const std::wstring& name : row.removed) ASSERT_TRUE(DeleteFileW(full(name).c_str()));
        for (const auto& [name, bytes] : row.leftovers) ASSERT_TRUE(writeFileBytes(full(name), bytes));
        const std::wstring first = full(row.leftovers.front().first);
        if (row.readOnly) SetFileAttributesW(first.c_str(), FILE_ATTRIBUTE_READONLY);

        // What the repair makes of it: a backup goes back under the
        // target's name; every other leftover goes, except one in use.
        auto expected = snapshotTree(root, HeldFiles::markHeld);
        for (auto& [name, bytes] : expected) {
            if (row.held && root + name == first) bytes = "(held)";
            // A restored backup: "<target>.old" or "<target>.<digits>.old".
            for (const auto& [number, repaired] : row.repairs) {
                const std::wstring path = root + name, target = full(repaired);
                if (number == msgFileRestored && path.size() >= target.size() + 4 &&
                    path.compare(0, target.size() + 1, target + L".") == 0 &&
                    path.compare(path.size() - 4, 4, L".old") == 0)
                    name = name.substr(0, target.size() - root.size());
            }
        }
        expected.erase(std::remove_if(expected.begin(), expected.end(),
                                      [&](const auto& file) {
                                          for (const auto& [number, repaired] : row.repairs)
                                              if (number == 48 && root + file.first == full(repaired)) return true;
                                          return false;
                                      }),
                       expected.end());
        std::sort(expected.begin(), expected.end());

        Recorder reporter;
        InstallRequest request;
        request.parentFolder = root + L"programs";
        failingFrom = f.installDir + L"support\\arvex.lin";
        replaceMoveFile = failingMove;
        const LevelRightsApi savedRights = levelRightsApi;
        if (row.othersMayChange) levelRightsApi.getSecurityInfo = everyoneMayChange;
        InstallOutcome outcome;
        {
            HANDLE held = INVALID_HANDLE_VALUE;
            if (row.held) {
                held = CreateFileW(first.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                ASSERT_NE(held, INVALID_HANDLE_VALUE);
            }
            outcome = runInstallationInto(f, request, reporter);
            EXPECT_EQ(snapshotTree(root, HeldFiles::markHeld), expected);
            if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        }
        replaceMoveFile = moveOpenFile;
        levelRightsApi = savedRights;
        EXPECT_EQ(outcome.result, InstallResult::rolledBack);

        std::vector<std::wstring> repairs;
        for (const auto& [number, name] : row.repairs) repairs.push_back(en(number) + full(name));
        ASSERT_GE(reporter.log.size(), repairs.size());
        EXPECT_EQ(std::vector<std::wstring>(reporter.log.begin(), reporter.log.begin() + repairs.size()), repairs);
        // The repaired lines come before the run's own first line.
        EXPECT_EQ(reporter.log[repairs.size()], en(msgCreatingFile) + f.installDir + L"tolva.dll");
        if (row.held) {
            const std::wstring pending = pendingOperations();
            if (row.othersMayChange)
                EXPECT_EQ(pending.find(first), std::wstring::npos) << narrow(pending);
            else
                EXPECT_NE(pending.find(first), std::wstring::npos) << narrow(pending);
            setPendingOperations(pendingBefore);
            SetFileAttributesW(first.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
    removeTree(root);
}

}  // namespace
