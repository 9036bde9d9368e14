// Folder levels that users other than the administrators could swap or
// change, judged by their owner and rights. Wine enforces no rights and reads
// some groups back as others, so the descriptors are spelled out as SDDL and
// handed to the judgement at its seam, level by level (a real folder tree,
// each level known by its file identity).
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/logFile.h"
#include "install/installRun.h"
#include "playedSeam.h"
#include "system/Handles.h"
#include "system/accessRights.h"
#include "system/safeFiles.h"
#include "testSupport.h"
#include "winapiFunction.h"

namespace {

const wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3425899438-2992302302-1009851012-2919059476";

struct Descriptor {
    explicit Descriptor(const std::wstring& sddl) {
        ok = ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &p, nullptr) != 0;
    }
    ~Descriptor() {
        if (p) LocalFree(p);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    PSECURITY_DESCRIPTOR p = nullptr;
    bool ok = false;
};

TEST(LevelRights, OnlyTheAdministratorsTheSystemTheInstallerAndTheRunnerMayChangeALevel) {
    const std::wstring runner = L"S-1-5-21-1-2-3-1001";
    const std::wstring installer = kTrustedInstaller;
    const struct Row {
        const char* what;
        std::wstring sddl;
        DWORD rights;
        bool ownerToo;
        bool others;
    } rows[] = {
        {"a level that the run made for all users", L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)",
         kLevelChangeRights, true, false},
        {"owned by the installer, the runner full control",
         L"O:" + installer + L"D:(A;;FA;;;" + installer + L")(A;;FA;;;" + runner + L")", kLevelChangeRights, true,
         false},
        {"owned by the runner", L"O:" + runner + L"D:(A;;FA;;;SY)", kLevelChangeRights, true, false},
        {"owned by another user", L"O:S-1-5-21-1-2-3-1002D:(A;;FA;;;BA)", kLevelChangeRights, true, true},
        {"owned by the Users", L"O:BUD:(A;;FA;;;BA)", kLevelChangeRights, true, true},
        {"another owner, owner not asked", L"O:BUD:(A;;FA;;;BA)", kLevelChangeRights, false, false},
        {"Everyone full control", L"O:BAD:(A;OICI;FA;;;WD)", kLevelChangeRights, true, true},
        {"Authenticated Users modify (C:\\ hands it down)", L"O:BAD:(A;;0x1301bf;;;AU)", kLevelChangeRights, true,
         true},
        {"handed down only, not on the level", L"O:BAD:(A;OICIIO;FA;;;AU)(A;;0x1200a9;;;AU)", kLevelChangeRights,
         true, false},
        {"the Users may change the rights", L"O:BAD:(A;;WD;;;BU)", kLevelChangeRights, true, true},
        {"the Users may change the owner", L"O:BAD:(A;;WO;;;BU)", kLevelChangeRights, true, true},
        {"generic all", L"O:BAD:(A;;GA;;;BU)", kLevelChangeRights, true, true},
        {"generic write holds none of them", L"O:BAD:(A;;GW;;;BU)", kLevelChangeRights, true, false},
        {"CREATOR OWNER stands for the owner", L"O:BAD:(A;;FA;;;CO)", kLevelChangeRights, true, false},
        {"an empty DACL: nobody", L"O:BAD:", kLevelChangeRights, true, false},
        {"the Users may delete inside", L"O:BAD:(A;;0x40;;;BU)", FILE_DELETE_CHILD, false, true},
        {"modify does not delete inside", L"O:BAD:(A;;0x1301bf;;;AU)", FILE_DELETE_CHILD, false, false},
        {"full control deletes inside", L"O:BAD:(A;;FA;;;AU)", FILE_DELETE_CHILD, false, true},
    };
    Descriptor runnerSid(L"O:" + runner);
    PSID runnerPsid = nullptr;
    BOOL defaulted = FALSE;
    ASSERT_TRUE(runnerSid.ok);
    ASSERT_TRUE(GetSecurityDescriptorOwner(runnerSid.p, &runnerPsid, &defaulted));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Descriptor d(row.sddl);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(othersHoldRights(d.p, row.rights, runnerPsid, row.ownerToo), row.others);
    }
    // A null DACL (which Wine's SDDL reader does not make): everyone may do
    // everything.
    SECURITY_DESCRIPTOR open;
    ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&open, runnerPsid, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
    EXPECT_TRUE(othersHoldRights(&open, kLevelChangeRights, runnerPsid, true));
}

// The rights of each level by its file identity; a level not listed is the
// run's own (Administrators, SYSTEM).
std::map<std::pair<DWORD, DWORD>, std::wstring> rightsByLevel;
int rightsAsked = 0;
bool volumeKeepsRights = true;
std::vector<std::wstring> lastSetRights;

std::pair<DWORD, DWORD> identity(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    GetFileInformationByHandle(file, &info);
    return {info.nFileIndexHigh, info.nFileIndexLow};
}

std::pair<DWORD, DWORD> identity(const std::wstring& path) {
    UniqueFileHandle level(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return identity(level.get());
}

DWORD WINAPI fakeSecurity(HANDLE level, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*, PSID*, PACL*, PACL*,
                          PSECURITY_DESCRIPTOR* descriptor) {
    ++rightsAsked;
    const auto it = rightsByLevel.find(identity(level));
    const std::wstring sddl = it != rightsByLevel.end() ? it->second : L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor, nullptr)
               ? ERROR_SUCCESS
               : GetLastError();
}

DWORD WINAPI recordSetRights(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION what, PSID owner, PSID, PACL dacl, PACL) {
    SECURITY_DESCRIPTOR d;
    InitializeSecurityDescriptor(&d, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&d, owner, FALSE);
    SetSecurityDescriptorDacl(&d, TRUE, dacl, FALSE);
    LPWSTR text = nullptr;
    std::wstring out;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(&d, SDDL_REVISION_1,
                                                             OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        out = text;
        LocalFree(text);
    }
    lastSetRights.push_back(out + ((what & UNPROTECTED_DACL_SECURITY_INFORMATION) ? L" unprotected" : L""));
    return ERROR_SUCCESS;
}

class UnsafeLevels : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = levelRightsApi;
        levelRightsApi.getSecurityInfo = fakeSecurity;
        levelRightsApi.setSecurityInfo = recordSetRights;
        levelRightsApi.getVolumeInformation =
            winapi([](LPCWSTR root, LPWSTR, DWORD, LPDWORD, LPDWORD, LPDWORD flags, LPWSTR, DWORD) -> BOOL {
                *flags = volumeKeepsRights ? FILE_PERSISTENT_ACLS : 0;
                return root != nullptr;
            });
        rightsByLevel.clear();
        rightsAsked = 0;
        volumeKeepsRights = true;
        lastSetRights.clear();
        root_ = freshTempDir(L"unsafeLevels");
        a_ = root_ + L"a";
        b_ = a_ + L"\\b";
        c_ = b_ + L"\\c";
        ASSERT_TRUE(CreateDirectoryW(a_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(b_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(c_.c_str(), nullptr));
    }
    void TearDown() override {
        levelRightsApi = saved_;
        removeTree(root_.substr(0, root_.size() - 1));
    }
    LevelRightsApi saved_{};
    std::wstring root_, a_, b_, c_;
};

// The folder checked is c\d, of which d is missing: the levels down to c
// are judged, and c as the parent of the first level the run makes.
TEST_F(UnsafeLevels, TheFirstLevelThatOthersMayChangeIsNamed) {
    const wchar_t* const everyone = L"O:BAD:(A;;FA;;;WD)";
    const struct Row {
        const char* what;
        std::map<std::wstring, std::wstring> rights;  // by the level's path
        bool volumeKeepsRights;
        std::wstring named;                          // empty: none
    } rows[] = {
        {"every level the administrators' own", {}, true, L""},
        {"a level open to everyone", {{L"b", everyone}}, true, L"b"},
        {"the upper of two", {{L"a", everyone}, {L"b", everyone}}, true, L"a"},
        {"a level that another user owns", {{L"b", L"O:S-1-5-21-1-2-3-1002D:(A;;FA;;;BA)"}}, true, L"b"},
        {"a parent where the Users may delete inside", {{L"a", L"O:BAD:(A;;FA;;;BA)(A;;0x40;;;BU)"}}, true, L"b"},
        {"the parent of the first level to make", {{L"c", L"O:BAD:(A;;FA;;;BA)(A;;0x40;;;BU)"}}, true, L"c"},
        {"a volume without stored rights", {}, false, L"first"},
    };
    auto pathOf = [&](const std::wstring& name) { return name == L"a" ? a_ : name == L"b" ? b_ : c_; };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        rightsByLevel.clear();
        for (const auto& [level, sddl] : row.rights) rightsByLevel[identity(pathOf(level))] = sddl;
        volumeKeepsRights = row.volumeKeepsRights;
        const UnsafeLevel found = firstUnsafeLevel(c_ + L"\\d\\", [](const UnicodeString&) { return false; });
        if (row.named.empty()) {
            EXPECT_EQ(found.fault, LevelFault::none);
            EXPECT_EQ(found.level, L"");
        } else if (row.named == L"first") {
            EXPECT_EQ(found.fault, LevelFault::othersCanChange);
            EXPECT_EQ(found.level, root_.substr(0, root_.find(L'\\', 3)));
        } else {
            EXPECT_EQ(found.fault, LevelFault::othersCanChange);
            EXPECT_EQ(found.level, pathOf(row.named));
        }
    }
}

// The folders that Windows protects, and what they hold, are not judged:
// only administrators may change them.
TEST_F(UnsafeLevels, FoldersThatWindowsProtectsAreNotJudged) {
    rightsByLevel[identity(a_)] = L"O:BUD:(A;;FA;;;WD)";
    rightsByLevel[identity(b_)] = L"O:BUD:(A;;FA;;;WD)";
    const UnsafeLevel found = firstUnsafeLevel(c_ + L"\\", [](const UnicodeString& level) {
        return level.size() >= 3 && level.compare(0, 3, L"C:\\") == 0;
    });
    EXPECT_EQ(found.fault, LevelFault::none);
    EXPECT_EQ(rightsAsked, 0);
}

// A level of the program's own names that another user could change is
// taken over: owner the Administrators, full control for them and SYSTEM,
// and what the parent hands down; one that is already the administrators'
// is left alone, and a missing one needs nothing.
TEST_F(UnsafeLevels, ALevelOfTheProgramsOwnNamesIsTakenOverWhereOthersMayChangeIt) {
    rightsByLevel[identity(a_)] = L"O:S-1-5-21-1-2-3-1002D:(A;OICI;FA;;;WD)";
    EXPECT_EQ(takeOverLevel(a_), TakeOver::taken);
    ASSERT_EQ(lastSetRights.size(), 1u);
    EXPECT_EQ(lastSetRights[0], L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY) unprotected");
    EXPECT_EQ(takeOverLevel(b_), TakeOver::notNeeded);
    EXPECT_EQ(takeOverLevel(root_ + L"missing"), TakeOver::notNeeded);
    EXPECT_EQ(lastSetRights.size(), 1u);
    levelRightsApi.setSecurityInfo =
        winapi([](HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL) -> DWORD {
            return ERROR_ACCESS_DENIED;
        });
    EXPECT_EQ(takeOverLevel(a_), TakeOver::failed);
}

std::wstring appData;
UnicodeString appDataFolder(int) { return appData; }

// The company and product levels of the administrators' log folder in the
// all-users application-data folder, made by a user first: taken over, the
// "Logs" folder made below them.
TEST_F(UnsafeLevels, TheLogFoldersCompanyAndProductLevelsAreTakenOver) {
    appData = root_;
    PlayedSeam<SpecialFolderFn> folders(installSpecialFolder, appDataFolder);
    const std::wstring company = root_ + L"Pelko IT Solutions LTD";
    const std::wstring product = company + L"\\Arvex";
    ASSERT_TRUE(CreateDirectoryW(company.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(product.c_str(), nullptr));
    rightsByLevel[identity(company)] = L"O:S-1-5-21-1-2-3-1002D:(A;OICI;FA;;;WD)";
    rightsByLevel[identity(product)] = L"O:S-1-5-21-1-2-3-1002D:(A;OICI;FA;;;WD)";
    EXPECT_EQ(administratorsLogFolder(), product + L"\\Logs\\");
    EXPECT_EQ(lastSetRights.size(), 2u);
    // One that cannot be taken over gets no log folder below it.
    levelRightsApi.setSecurityInfo =
        winapi([](HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL) -> DWORD {
            return ERROR_ACCESS_DENIED;
        });
    EXPECT_EQ(administratorsLogFolder(), L"");
}

// The log's folder in a run with administrator rights: a level that others
// could change gets the log no line (as a linked level); a folder that
// passes is held while the log lives. Without the judgement (a run without
// administrator rights) the same folder gets its log.
TEST_F(UnsafeLevels, ALogFolderThatOthersMayChangeGetsNoLineWhereRightsAreJudged) {
    const std::wstring path = c_ + L"\\setup.log";
    rightsByLevel[identity(b_)] = L"O:S-1-5-21-1-2-3-1002D:(A;OICI;FA;;;WD)";
    {
        TLogFile log;
        EXPECT_FALSE(log.start(path, false, UnicodeString(), true));
        log.line(L"a line");
        EXPECT_FALSE(exists(path));
    }
    {
        TLogFile log;
        EXPECT_TRUE(log.start(path, false, UnicodeString(), false));
        log.line(L"a line");
        EXPECT_TRUE(exists(path));
    }
    DeleteFileW(path.c_str());
    rightsByLevel.clear();
    {
        TLogFile log;
        EXPECT_TRUE(log.start(path, false, UnicodeString(), true));
        log.line(L"a line");
        EXPECT_TRUE(exists(path));
        EXPECT_FALSE(MoveFileExW(b_.c_str(), (b_ + L" swapped").c_str(), 0));
    }
    EXPECT_TRUE(MoveFileExW(b_.c_str(), (b_ + L" swapped").c_str(), 0)) << GetLastError();
}

}  // namespace
