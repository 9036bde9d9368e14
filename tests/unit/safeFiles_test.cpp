// Names planted in folders that other users can write: hard links (real ones,
// which Wine makes), and linked folder levels and folder rights through their
// seams (Wine cannot make a junction from inside, and enforces no rights).
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <zlib.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/logFile.h"
#include "install/inflateStream.h"
#include "install/installRun.h"
#include "system/Handles.h"
#include "system/safeFiles.h"
#include "playedSeam.h"
#include "testSupport.h"
#include "winapiFunction.h"

namespace {

const std::string kVictimBytes = "another user's bytes\r\n";

class PlantedNames : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = freshTempDir(L"safeFiles");
        victim_ = dir_ + L"victim.dat";
        ASSERT_TRUE(writeFileBytes(victim_, kVictimBytes));
    }
    void TearDown() override { removeTree(dir_.substr(0, dir_.size() - 1)); }
    // `name` in the test folder as a second name of the victim.
    std::wstring plant(const std::wstring& name) {
        const std::wstring path = dir_ + name;
        EXPECT_TRUE(CreateHardLinkW(path.c_str(), victim_.c_str(), nullptr)) << GetLastError();
        return path;
    }
    std::wstring dir_, victim_;
};

// A file held for its rename: where Windows renames through a handle, the
// rename goes through it (nobody, the holder included, can move the name
// meanwhile); where it cannot (XP), the file is held with delete sharing and
// moved by name. Either way a target is replaced only when asked.
int renamesThroughHandles = 0;
BOOL(WINAPI* const realRenameByHandle)(HANDLE, int, LPVOID, DWORD) = renameByHandleApi;
BOOL WINAPI countingRenameByHandle(HANDLE file, int infoClass, LPVOID info, DWORD size) {
    ++renamesThroughHandles;
    return realRenameByHandle(file, infoClass, info, size);
}

TEST_F(PlantedNames, AHeldFileIsMovedThroughItsHandleWhereWindowsCan) {
    ASSERT_NE(realRenameByHandle, nullptr);
    for (const bool throughHandle : {true, false}) {
        SCOPED_TRACE(throughHandle);
        PlayedSeam<decltype(renameByHandleApi)> api(renameByHandleApi,
                                                    throughHandle ? countingRenameByHandle : nullptr);
        renamesThroughHandles = 0;
        const std::wstring fresh = dir_ + L"arvex.ini.0123abcd.new", target = dir_ + L"arvex.ini";
        ASSERT_TRUE(writeFileBytes(target, "earlier"));
        UniqueFileHandle file(createNewFile(fresh, GENERIC_WRITE | DELETE, sharingForMoveOpenFile(),
                                            FILE_ATTRIBUTE_NORMAL));
        ASSERT_TRUE(file);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.get(), "new", 3, &written, nullptr));
        if (throughHandle) {
            EXPECT_FALSE(MoveFileExW(fresh.c_str(), (dir_ + L"elsewhere").c_str(), 0));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
        EXPECT_FALSE(moveOpenFile(file.get(), fresh.c_str(), target.c_str(), 0));
        const DWORD error = GetLastError();
        EXPECT_TRUE(error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) << error;
        EXPECT_TRUE(moveOpenFile(file.get(), fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
            << GetLastError();
        file.reset();
        EXPECT_EQ(renamesThroughHandles, throughHandle ? 2 : 0);
        EXPECT_EQ(readFileBytes(target), "new");
        EXPECT_EQ(GetFileAttributesW(fresh.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesW((dir_ + L"elsewhere").c_str()), INVALID_FILE_ATTRIBUTES);
        DeleteFileW(target.c_str());
    }
}

// The redirection trust policy is asked for with its number and flag where
// Windows has the call; where it has not, or refuses, nothing else happens.
TEST(RedirectionTrust, IsAskedForWhereWindowsHasItAndItsLackIsHarmless) {
    static std::vector<std::pair<int, DWORD>> asked;
    static BOOL answer = TRUE;
    PlayedSeam<decltype(setMitigationPolicyApi)> api(
        setMitigationPolicyApi, winapi([](int policy, PVOID buffer, SIZE_T length) -> BOOL {
            asked.push_back({policy, length == sizeof(DWORD) ? *static_cast<DWORD*>(buffer) : 0xffffffffu});
            if (!answer) SetLastError(ERROR_INVALID_PARAMETER);
            return answer;
        }));
    EXPECT_TRUE(enforceRedirectionTrust());
    answer = FALSE;
    EXPECT_FALSE(enforceRedirectionTrust());
    EXPECT_EQ(asked, (std::vector<std::pair<int, DWORD>>{{16, 1}, {16, 1}}));
    setMitigationPolicyApi = nullptr;
    EXPECT_FALSE(enforceRedirectionTrust());
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(PlantedNames, AFreshFileTakesTheNameAndNeverTheLinkedFile) {
    const std::wstring planted = plant(L"arvex.ini.new");
    // Both names now lead to a file of two names: neither is opened.
    for (const std::wstring& path : {planted, victim_}) {
        UniqueFileHandle refused(openPlainFile(path, GENERIC_READ, FILE_SHARE_READ));
        EXPECT_FALSE(refused);
        EXPECT_EQ(GetLastError(), kErrorPlantedLink);
    }
    {
        UniqueFileHandle fresh(createFreshFile(planted, GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL));
        ASSERT_TRUE(fresh);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(fresh.get(), "ours", 4, &written, nullptr));
    }
    EXPECT_EQ(readFileBytes(planted), "ours");
    EXPECT_EQ(readFileBytes(victim_), kVictimBytes);
    UniqueFileHandle plain(openPlainFile(victim_, GENERIC_READ, FILE_SHARE_READ));
    EXPECT_TRUE(plain);
}

// Where Windows answers a file's link count and reparse tag by handle
// (Vista on) the checks ask that; on XP they ask GetFileInformationByHandle.
// Either way a second name is refused and a plain file or folder passes.
TEST_F(PlantedNames, TheChecksOfOpenFilesHoldWithAndWithoutTheQueryByHandle) {
    ASSERT_NE(fileInfoByHandleApi, nullptr);
    const std::wstring planted = plant(L"arvex.lsp");
    const std::wstring plain = dir_ + L"plain.txt";
    ASSERT_TRUE(writeFileBytes(plain, "plain"));
    const std::wstring level = dir_ + L"a\\b";
    ASSERT_TRUE(CreateDirectoryW((dir_ + L"a").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(level.c_str(), nullptr));
    for (const bool byHandle : {true, false}) {
        SCOPED_TRACE(byHandle);
        PlayedSeam<decltype(fileInfoByHandleApi)> api(fileInfoByHandleApi, byHandle ? fileInfoByHandleApi : nullptr);
        UniqueFileHandle refused(openPlainFile(planted, GENERIC_READ, FILE_SHARE_READ));
        EXPECT_FALSE(refused);
        EXPECT_EQ(GetLastError(), kErrorPlantedLink);
        UniqueFileHandle opened(openPlainFile(plain, GENERIC_READ, FILE_SHARE_READ));
        EXPECT_TRUE(opened);
        // Both levels below the test folder are held, none refused as a link.
        THeldLevels held;
        EXPECT_TRUE(held.hold(level, dir_));
        EXPECT_EQ(held.count(), 2u);
    }
}

// A name that is taken between the removal and the create is a failure, not
// a file to write through.
TEST_F(PlantedNames, ANameTakenAgainIsAFailure) {
    const std::wstring planted = plant(L"taken.bak");
    UniqueFileHandle file(createNewFile(planted, GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(file);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(readFileBytes(victim_), kVictimBytes);
}

TEST_F(PlantedNames, TheCopyOfAPlainFileKeepsItsBytesAndNeverOverwrites) {
    const std::wstring source = dir_ + L"TolvaDllDB.sqlite";
    ASSERT_TRUE(writeFileBytes(source, "the user's data"));
    UniqueFileHandle from(openPlainFile(source, GENERIC_READ, FILE_SHARE_READ));
    ASSERT_TRUE(from);
    DWORD error = 0;
    EXPECT_TRUE(copyToNewFile(from.get(), dir_ + L"copy.bak", error));
    EXPECT_EQ(readFileBytes(dir_ + L"copy.bak"), "the user's data");
    const std::wstring planted = plant(L"planted.bak");
    EXPECT_FALSE(copyToNewFile(from.get(), planted, error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(readFileBytes(victim_), kVictimBytes);
}

// The stream goes through its temporary file and into the installed file;
// names planted at either are replaced, and the temporary file is gone.
TEST_F(PlantedNames, APayloadStreamIsInflatedPastPlantedNames) {
    const std::string text(100000, 'a');
    std::string stream(compressBound(static_cast<uLong>(text.size())), '\0');
    uLongf size = static_cast<uLongf>(stream.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(&stream[0]), &size, reinterpret_cast<const Bytef*>(text.data()),
                       static_cast<uLong>(text.size())),
              Z_OK);
    stream.resize(size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
    TZLibWrapper zlib;
    for (bool planted : {false, true}) {
        SCOPED_TRACE(planted ? "planted" : "plain");
        const std::wstring temp = dir_ + L"Arvex.exe.zip", dest = dir_ + L"Arvex.exe.new";
        DeleteFileW(temp.c_str());
        DeleteFileW(dest.c_str());
        if (planted) {
            plant(L"Arvex.exe.zip");
            plant(L"Arvex.exe.new");
        }
        EXPECT_EQ(zlib.inflateBufferToFile(bytes, static_cast<int>(stream.size()), temp, dest), Z_OK);
        EXPECT_EQ(readFileBytes(dest), text);
        EXPECT_EQ(GetFileAttributesW(temp.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(readFileBytes(victim_), kVictimBytes);
    }
    // A cut-short stream fails, and leaves no temporary file either.
    EXPECT_EQ(zlib.inflateBufferToFile(bytes, static_cast<int>(stream.size()) / 2, dir_ + L"cut.zip", dir_ + L"cut"),
              Z_DATA_ERROR);
    EXPECT_EQ(GetFileAttributesW((dir_ + L"cut.zip").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A new log replaces a planted name; the elevated copy's appending writes
// only to a plain file of one name, the one that the first run made.
TEST_F(PlantedNames, TheLogNeverWritesThroughAPlantedLink) {
    {
        const std::wstring planted = plant(L"arvexInst.log");
        TLogFile log;
        EXPECT_TRUE(log.start(planted, false));
        log.line(L"first run");
        EXPECT_FALSE(log.failed());
        EXPECT_NE(readFileBytes(planted).find("first run"), std::string::npos);
        EXPECT_EQ(readFileBytes(victim_), kVictimBytes);
    }
    {
        // Handed the identity of the file behind the link, the copy still
        // does not write through the link: a new log takes the name.
        const std::wstring planted = plant(L"copy.log");
        HANDLE victim = CreateFileW(victim_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(victim, INVALID_HANDLE_VALUE);
        const UnicodeString victimIdentity = fileIdentity(victim);
        CloseHandle(victim);
        TLogFile copy;
        copy.start(planted, true, victimIdentity);
        copy.line(L"elevated copy");
        EXPECT_FALSE(copy.failed());
        EXPECT_EQ(readFileBytes(victim_), kVictimBytes);
        EXPECT_NE(readFileBytes(planted).find("elevated copy"), std::string::npos);
    }
    {
        const std::wstring first = dir_ + L"first.log";
        UnicodeString identity;
        {
            TLogFile firstRun;
            ASSERT_TRUE(firstRun.start(first, false));
            firstRun.line(L"begun");
            identity = firstRun.identity();
        }
        TLogFile copy;
        EXPECT_TRUE(copy.start(first, true, identity));
        copy.line(L"elevated copy");
        EXPECT_FALSE(copy.failed());
        const std::string bytes = readFileBytes(first);
        EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u);
        EXPECT_LT(bytes.find("begun\r\n"), bytes.find("elevated copy"));
        EXPECT_NE(bytes.find("elevated copy"), std::string::npos);
    }
}

// Folder levels as firstLinkedLevel asks about them: every level in `links`
// is a reparse point, every one in `missing` does not exist, any other is a
// plain folder (or, with `realOtherLevels`, as it is on disk).
std::map<std::wstring, DWORD> fakeLevels;
std::vector<std::wstring> askedLevels;
bool realOtherLevels = false;
DWORD WINAPI fakeAttributes(LPCWSTR path) {
    askedLevels.push_back(path);
    const auto it = fakeLevels.find(path);
    if (it != fakeLevels.end()) return it->second;
    return realOtherLevels ? GetFileAttributesW(path) : FILE_ATTRIBUTE_DIRECTORY;
}

class LinkedLevels : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = linkLevelAttributes;
        linkLevelAttributes = fakeAttributes;
        fakeLevels.clear();
        askedLevels.clear();
        realOtherLevels = false;
    }
    void TearDown() override { linkLevelAttributes = saved_; }
    DWORD(WINAPI* saved_)(LPCWSTR) = nullptr;
};

constexpr DWORD kLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

TEST_F(LinkedLevels, TheFirstLinkedLevelBelowTheTrustedBaseIsNamed) {
    struct Row {
        const wchar_t* folder;
        const wchar_t* base;
        std::map<std::wstring, DWORD> levels;
        const wchar_t* linked;
    } rows[] = {
        {L"C:\\Program Files_bob\\Pelko IT Solutions LTD\\Arvex\\support\\", L"",
         {{L"C:\\Program Files_bob", kLink}}, L"C:\\Program Files_bob"},
        {L"C:\\a\\b\\c\\", L"", {{L"C:\\a\\b", kLink}, {L"C:\\a\\b\\c", kLink}}, L"C:\\a\\b"},
        {L"C:\\a\\b\\c", L"", {}, L""},
        // The shell's own folder is not the run's to judge; the levels below it are.
        {L"C:\\Users\\Public\\Documents\\Pelko IT Solutions LTD\\Arvex\\", L"C:\\Users\\Public\\Documents",
         {{L"C:\\Users\\Public\\Documents", kLink}}, L""},
        {L"C:\\Users\\Public\\Documents\\Pelko IT Solutions LTD\\Arvex\\", L"c:\\users\\public\\documents\\",
         {{L"C:\\Users\\Public\\Documents\\Pelko IT Solutions LTD", kLink}},
         L"C:\\Users\\Public\\Documents\\Pelko IT Solutions LTD"},
        // A folder outside the base has every level checked.
        {L"D:\\x\\y\\", L"C:\\Users\\Public\\Documents", {{L"D:\\x", kLink}}, L"D:\\x"},
        // Nothing exists below a missing level.
        {L"C:\\a\\b\\c\\", L"", {{L"C:\\a", INVALID_FILE_ATTRIBUTES}, {L"C:\\a\\b", kLink}}, L""},
        {L"\\\\server\\share\\a\\b\\", L"", {{L"\\\\server\\share\\a\\b", kLink}}, L"\\\\server\\share\\a\\b"},
        // The long form of a share: its levels begin below the share too.
        {L"\\\\?\\UNC\\server\\share\\a\\b\\", L"", {{L"\\\\?\\UNC\\server\\share\\a", kLink}},
         L"\\\\?\\UNC\\server\\share\\a"},
        {L"\\\\?\\unc\\server\\share\\a\\b", L"", {{L"\\\\?\\unc\\server\\share\\a\\b", kLink}},
         L"\\\\?\\unc\\server\\share\\a\\b"},
        {L"\\\\?\\C:\\a\\b\\", L"", {{L"\\\\?\\C:\\a\\b", kLink}}, L"\\\\?\\C:\\a\\b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(narrow(row.folder) + " below " + narrow(row.base));
        fakeLevels = row.levels;
        askedLevels.clear();
        EXPECT_EQ(firstLinkedLevel(row.folder, row.base), row.linked);
        for (const std::wstring& asked : askedLevels) {
            EXPECT_NE(asked, L"C:") << "the drive itself";
            EXPECT_NE(asked, L"\\\\server\\share") << "the share itself";
            EXPECT_NE(asked, L"\\\\server") << "the server itself";
            for (const wchar_t* above : {L"\\\\?\\UNC", L"\\\\?\\UNC\\server", L"\\\\?\\UNC\\server\\share",
                                         L"\\\\?\\unc", L"\\\\?\\C:"})
                EXPECT_NE(asked, above) << "above the share or drive";
        }
    }
}

// Junctions, symbolic links and mount points lead elsewhere; a cloud file's
// placeholder or a deduplicated file is the user's own data, where it is. A
// tag that cannot be read counts as a link.
TEST(ReparseTags, OnlyNameSurrogatesAndUnknownTagsAreLinks) {
    const std::pair<DWORD, bool> rows[] = {
        {0, true},           {0xA0000003, true},  // IO_REPARSE_TAG_MOUNT_POINT (junctions too)
        {0xA000000C, true},                       // IO_REPARSE_TAG_SYMLINK
        {0x9000001A, false},                      // a cloud files placeholder (OneDrive)
        {0x80000013, false},                      // IO_REPARSE_TAG_DEDUP
    };
    for (const auto& [tag, link] : rows) EXPECT_EQ(namesAnotherPlace(tag), link) << std::hex << tag;
}

// A log whose folder has a linked level gets no file at all.
TEST_F(LinkedLevels, ALogInALinkedFolderIsNotWritten) {
    const std::wstring dir = freshTempDir(L"linkedLog");
    const std::wstring folder = dir + L"Logs";
    CreateDirectoryW(folder.c_str(), nullptr);
    fakeLevels[folder] = kLink;
    TLogFile log;
    EXPECT_FALSE(log.start(folder + L"\\arvexInst.log", false));
    log.line(L"a line");
    EXPECT_TRUE(log.failed());
    EXPECT_EQ(GetFileAttributesW((folder + L"\\arvexInst.log").c_str()), INVALID_FILE_ATTRIBUTES);
    removeTree(dir.substr(0, dir.size() - 1));
}

// The default log folder of a run with administrator rights, below the
// all-users application-data folder of a test folder's own: the levels that
// other users may make must not be links, and "Logs" gets its own rights,
// protected from what the folders above hand down, each time.
std::wstring appDataFolder;
UnicodeString testSpecialFolder(int csidl) { return csidl == CSIDL_COMMON_APPDATA ? appDataFolder : L""; }
std::vector<std::pair<std::wstring, std::wstring>> rightsAsked;
bool recordRights(const UnicodeString& path, const wchar_t* sddl) {
    rightsAsked.emplace_back(path, sddl);
    return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

TEST_F(LinkedLevels, TheAdministratorsLogFolderIsMadeWithProtectedRights) {
    appDataFolder = freshTempDir(L"programData");
    PlayedSeam<SpecialFolderFn> folders(installSpecialFolder, testSpecialFolder);
    PlayedSeam<decltype(folderWithRights)> rights(folderWithRights, recordRights);
    rightsAsked.clear();
    realOtherLevels = true;

    const std::wstring product = appDataFolder + L"Pelko IT Solutions LTD\\Arvex";
    const std::wstring logs = product + L"\\Logs";
    const std::pair<std::wstring, std::wstring> wanted{
        logs, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"};
    EXPECT_EQ(administratorsLogFolder(), logs + L"\\");
    ASSERT_EQ(rightsAsked.size(), 1u);
    EXPECT_EQ(rightsAsked[0], wanted);
    // An earlier run's folder (or one somebody made first) gets them again.
    EXPECT_EQ(administratorsLogFolder(), logs + L"\\");
    ASSERT_EQ(rightsAsked.size(), 2u);
    EXPECT_EQ(rightsAsked[1], wanted);

    // A level that is a link, or not a folder: no log folder at all.
    for (DWORD attributes : {kLink, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)}) {
        fakeLevels.clear();
        fakeLevels[product] = attributes;
        rightsAsked.clear();
        EXPECT_EQ(administratorsLogFolder(), L"");
        EXPECT_TRUE(rightsAsked.empty());
    }
    removeTree(appDataFolder.substr(0, appDataFolder.size() - 1));
}

// The real rights call, which Wine stores: a new folder and an existing one.
TEST(FolderRights, AFolderIsMadeOrGivenItsRights) {
    const std::wstring dir = freshTempDir(L"folderRights");
    const std::wstring logs = dir + L"Logs";
    EXPECT_TRUE(makeFolderWithRights(logs, kLogFolderRights));
    EXPECT_TRUE(makeFolderWithRights(logs, kLogFolderRights));
    EXPECT_FALSE(makeFolderWithRights(dir + L"missing\\Logs", kLogFolderRights));
    removeTree(dir.substr(0, dir.size() - 1));
}

}  // namespace
