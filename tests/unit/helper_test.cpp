/*
 * Checks a set of Windows helper functions against the live system: shell folder paths, free disk
 * space, default values read from the registry and numbers printed as text. Expected results come
 * from fixed tables, or from asking Windows directly and comparing. Tests that need system state
 * make it themselves and put it back: a scoped object redirects a shell folder, a fixture owns a
 * scratch registry tree, and temporary folders are removed at the end. Side effects are tested as
 * well as results, namely the COM state of the calling thread and the number of open handles after
 * an exception.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "system/Helper.h"
#include "handleCount.h"
#include "testSupport.h"

namespace {

// The failure value has all bits set, the directory bit included, so it must be ruled out before
// the bit is tested; otherwise a missing path would count as a folder.
bool isFolder(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// ---- special folders ---------------------------------------------------------

TEST(SpecialFolders, EveryFolderTheProgramAsksForEndsInOneBackslash) {
    const int ids[] = {CSIDL_DESKTOP,           CSIDL_PROGRAMS,      CSIDL_PERSONAL,        CSIDL_COMMON_PROGRAMS,
                       CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PROGRAM_FILES, CSIDL_COMMON_DOCUMENTS};
    for (int id : ids) {
        std::wstring path = getSpecialFolderPath(id);
        // Stops the test on a short path, because the lines below index the second character and
        // the last two.
        ASSERT_GE(path.size(), 4u) << "csidl " << id;
        EXPECT_EQ(path.back(), L'\\') << narrow(path);
        EXPECT_NE(path[path.size() - 2], L'\\') << narrow(path);
        EXPECT_EQ(path[1], L':') << narrow(path);
        EXPECT_TRUE(isFolder(path)) << narrow(path);
    }
    EXPECT_EQ(getPersonalFolder(), getSpecialFolderPath(CSIDL_PERSONAL));
    EXPECT_EQ(getProgramFilesFolder(), getSpecialFolderPath(CSIDL_PROGRAM_FILES));
    EXPECT_EQ(getCommonDocumentsFolder(), getSpecialFolderPath(CSIDL_COMMON_DOCUMENTS));
    // The two document folders must differ, or a mix-up between them would pass the comparisons
    // above.
    EXPECT_NE(getPersonalFolder(), getCommonDocumentsFolder());
}

// Points the current user's music folder, which nothing in the program uses,
// somewhere else for one scope.
class RedirectedMusicFolder {
public:
    // The old value is read before the new one is written, with its type and byte count, so that
    // the destructor can restore it exactly.
    explicit RedirectedMusicFolder(const std::wstring& target) {
        RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
        DWORD size = sizeof saved_;
        hadValue_ = RegQueryValueExW(key_, L"My Music", nullptr, &savedType_, reinterpret_cast<BYTE*>(saved_), &size) ==
                    ERROR_SUCCESS;
        savedSize_ = size;
        // Registry sizes are in bytes and include the terminating zero: "C:\" is 3 characters, so
        // (3 + 1) * 2 = 8 bytes.
        RegSetValueExW(key_, L"My Music", 0, REG_SZ, reinterpret_cast<const BYTE*>(target.c_str()),
                       static_cast<DWORD>((target.size() + 1) * sizeof(wchar_t)));
    }
    // A value that did not exist before is deleted rather than left empty, since an empty value is
    // a different state from none.
    ~RedirectedMusicFolder() {
        if (hadValue_)
            RegSetValueExW(key_, L"My Music", 0, savedType_, reinterpret_cast<const BYTE*>(saved_), savedSize_);
        else
            RegDeleteValueW(key_, L"My Music");
        RegCloseKey(key_);
    }
    // A copy would restore the value and close the same key a second time.
    RedirectedMusicFolder(const RedirectedMusicFolder&) = delete;
    RedirectedMusicFolder& operator=(const RedirectedMusicFolder&) = delete;

private:
    static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    HKEY key_ = nullptr;
    bool hadValue_ = false;
    DWORD savedType_ = 0, savedSize_ = 0;
    wchar_t saved_[1024] = {};
};

// A drive root already ends in a backslash and must not get a second one. The temporary folder is
// tried in both spellings, and both must give the same path.
TEST(SpecialFolders, TrailingBackslashIsAddedOnlyWhenMissing) {
    std::wstring plain = freshTempDir(L"music");
    plain.pop_back();
    struct Row {
        std::wstring location, expected;
    };
    const Row rows[] = {{L"C:\\", L"C:\\"}, {plain, plain + L"\\"}, {plain + L"\\", plain + L"\\"}};
    for (const auto& row : rows) {
        // Lives for one pass of the loop, so the user's own value is back before the next row
        // saves and replaces it.
        RedirectedMusicFolder redirect(row.location);
        EXPECT_EQ(getSpecialFolderPath(CSIDL_MYMUSIC), row.expected) << "shell folder at " << narrow(row.location);
    }
    removeTree(plain);
}

TEST(SpecialFolders, AFolderTheShellCannotSupplyGivesALoneBackslash) {
    // The result is not empty on failure, so a caller cannot detect a missing folder by testing
    // for an empty string.
    EXPECT_EQ(getSpecialFolderPath(0x00FF), L"\\");
}

// COM is initialised and uninitialised around each query, balanced by its own
// success: an already initialised apartment (S_FALSE) is left as it was, and
// so is one of the other model (RPC_E_CHANGED_MODE, which must not be undone).
TEST(SpecialFolders, LeavesTheThreadsComStateAsItWas) {
    // The results start as E_FAIL, which none of the checks accept, so a step that is never
    // reached cannot pass.
    struct Outcome {
        HRESULT uninitialisedAfter = E_FAIL, staAfter = E_FAIL, mtaAfter = E_FAIL;
    } out;
    // COM initialisation is counted per thread. A new thread starts at zero, whatever the test
    // runner's own thread has done.
    std::thread worker([&out] {
        getSpecialFolderPath(CSIDL_PERSONAL);
        out.uninitialisedAfter = CoInitialize(nullptr);  // S_OK: nothing left initialised
        CoUninitialize();

        CoInitialize(nullptr);
        // The query runs inside an apartment the thread already has. An initialisation it left
        // behind would survive the single CoUninitialize below and turn the next result into
        // S_FALSE.
        getSpecialFolderPath(CSIDL_PERSONAL);
        CoUninitialize();
        out.staAfter = CoInitialize(nullptr);  // S_OK: the call took back exactly its own
        CoUninitialize();

        // Had the query undone the caller's initialisation, the second CoInitializeEx would start
        // afresh and return S_OK. Both successful calls here need their own CoUninitialize.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        getSpecialFolderPath(CSIDL_PERSONAL);
        out.mtaAfter = CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // S_FALSE: still ours
        CoUninitialize();
        CoUninitialize();
    });
    // The worker writes to a local through a reference, so it must have finished before the
    // results are read.
    worker.join();
    EXPECT_EQ(out.uninitialisedAfter, S_OK);
    EXPECT_EQ(out.staAfter, S_OK);
    EXPECT_EQ(out.mtaAfter, S_FALSE);
}

// ---- free disk space -----------------------------------------------------------

TEST(FreeDiskSpace, ExistingPathGivesMebibytesMissingPathGivesMinusOne) {
    std::wstring dir = freshTempDir(L"space");
    double mb = getFreeDiskSpaceMB(dir);
    EXPECT_GT(mb, 0.0);
    ULARGE_INTEGER caller, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceExW(dir.c_str(), &caller, &total, &free));
    // Within 64 MiB of the volume's free bytes at this moment: bytes or KiB
    // would be off by orders of magnitude.
    EXPECT_NEAR(mb, free.QuadPart / 1048576.0, 64.0);

    // Failure is -1 and not 0, which keeps it apart from a full disk.
    EXPECT_EQ(getFreeDiskSpaceMB(dir + L"missing\\deeper\\"), -1.0);
    EXPECT_EQ(getFreeDiskSpaceMB(L"Q:\\"), -1.0);
    removeTree(dir);
}

// The last row is 2^42 + 2^19 bytes, that is 4194304 + 0.5 MiB. It fails if the count is cut to 32
// bits or divided as an integer.
TEST(FreeDiskSpace, BytesToMebibytesKeepsTheFraction) {
    struct Row {
        unsigned long long bytes;
        double mb;
    };
    const Row rows[] = {{0, 0.0},          {1048576, 1.0},         {1572864, 1.5},
                        {1, 1.0 / 1048576}, {20ull << 20, 20.0},   {(1ull << 42) + 524288, 4194304.5}};
    for (const auto& row : rows) EXPECT_DOUBLE_EQ(bytesToMB(row.bytes), row.mb) << row.bytes << " bytes";
}

// ---- registry default values -----------------------------------------------------

// A scratch tree below HKCU\Software\ArvexTest, removed again.
class ScratchKeys : public ::testing::Test {
protected:
    // The process id in the name keeps test runs that overlap out of each other's keys.
    void SetUp() override { base_ = L"Software\\ArvexTest\\helper-" + std::to_wstring(GetCurrentProcessId()); }
    // RegDeleteKeyW refuses a key that still has subkeys, so the shared parent survives while
    // another run has its own tree there.
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\ArvexTest");  // only if nobody else uses it
    }
    // Creates `sub` and, unless `type` is REG_NONE, its default value.
    std::wstring key(const std::wstring& sub, DWORD type = REG_NONE, const void* data = nullptr, DWORD bytes = 0) {
        // The path returned is relative to HKEY_CURRENT_USER, in the form readRegistryString
        // takes.
        std::wstring path = base_ + L"\\" + sub;
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        // A null value name addresses the key's default value. The size is passed on as given,
        // which lets rows store odd or unterminated data.
        if (type != REG_NONE) RegSetValueExW(k, nullptr, 0, type, static_cast<const BYTE*>(data), bytes);
        RegCloseKey(k);
        return path;
    }
    std::wstring keyWithText(const std::wstring& sub, DWORD type, const std::wstring& text) {
        return key(sub, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    std::wstring base_;
};

TEST_F(ScratchKeys, DefaultValueAsText) {
    const wchar_t zeroInside[] = L"abc\0def";
    const wchar_t unterminated[] = {L'a', L'b', L'c'};
    // This key exists and holds a value, but no default one, so a reader that took the first value
    // it found would return "x".
    std::wstring named = key(L"onlyNamed");
    HKEY k = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, named.c_str(), 0, KEY_WRITE, &k);
    RegSetValueExW(k, L"other", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
    RegCloseKey(k);

    struct Row {
        const char* name;
        std::wstring keyPath, expected;
    };
    // The keys are created while the table is built. Sizes are in bytes: "abc" with its zero takes
    // 8, so 7 splits the zero, and 5 leaves "ab" plus half of the "c", which must be dropped.
    const Row rows[] = {
        {"REG_SZ", keyWithText(L"sz", REG_SZ, L"\"C:\\Program Files\\progeCAD\\icad.exe\" \"%1\""),
         L"\"C:\\Program Files\\progeCAD\\icad.exe\" \"%1\""},
        {"REG_EXPAND_SZ stays unexpanded", keyWithText(L"expand", REG_EXPAND_SZ, L"%SystemRoot%\\x.exe %1"),
         L"%SystemRoot%\\x.exe %1"},
        {"embedded zero ends the text", key(L"zero", REG_SZ, zeroInside, sizeof zeroInside), L"abc"},
        {"data without terminating zero", key(L"unterminated", REG_SZ, unterminated, sizeof unterminated), L"abc"},
        // Lengths written off by one byte: the text up to its first zero.
        {"odd size, half of the terminating zero", key(L"odd7", REG_SZ, L"abc", 7), L"abc"},
        {"odd size, one byte past the terminating zero", key(L"odd9", REG_SZ, L"abc\0x", 9), L"abc"},
        {"odd size, half of the last character", key(L"odd5", REG_SZ, L"abc", 5), L"ab"},
        {"odd size, expandable", key(L"odd7x", REG_EXPAND_SZ, L"%a%", 7), L"%a%"},
        {"one byte", key(L"odd1", REG_SZ, L"a", 1), L""},
        {"empty default value", keyWithText(L"empty", REG_SZ, L""), L""},
        {"default value of zero bytes", key(L"zeroBytes", REG_SZ, L"", 0), L""},
        {"no default value", named, L""},
        {"missing key", base_ + L"\\missing\\deeper", L""},
        {"key path with a trailing backslash", keyWithText(L"trail", REG_SZ, L"t") + L"\\", L"t"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(readRegistryString(HKEY_CURRENT_USER, row.keyPath), row.expected) << row.name;
}

TEST_F(ScratchKeys, NonStringDefaultValueRaisesAndClosesTheKey) {
    DWORD number = 7;
    const BYTE bytes[] = {1, 2, 3};
    const wchar_t multi[] = L"a\0b\0";
    const std::wstring paths[] = {key(L"dword", REG_DWORD, &number, sizeof number),
                                  key(L"binary", REG_BINARY, bytes, sizeof bytes),
                                  key(L"multi", REG_MULTI_SZ, multi, sizeof multi)};
    // The first exception of a process sets up the runtime's unwinding
    // state, handles included; only what follows counts.
    try {
        throw ERegistryException(L"warm-up");
    } catch (const ERegistryException&) {
    }
    for (const auto& path : paths) {
        int before = ownHandleCount();
        // The count is -1 when the handle table cannot be read; without this check, -1 before and
        // after would pass as no leak.
        ASSERT_GT(before, 0);
        // The exception leaves the function after the key was opened, so the key has to be closed
        // on that path too.
        EXPECT_THROW(readRegistryString(HKEY_CURRENT_USER, path), ERegistryException) << narrow(path);
        int after = ownHandleCount();
        EXPECT_EQ(after, before) << "key left open: " << narrow(path);
    }
}

// ---- number formatting ----------------------------------------------------------

TEST(FormatUnsigned, ValueTakenAsUnsigned32Bit) {
    struct Row {
        int value;
        const wchar_t* text;
    };
    // Negative values wrap modulo 2^32: -1 gives 4294967296 - 1 = 4294967295. The row with 1223
    // shows that no thousands separator is inserted.
    const Row rows[] = {{0, L"0"},           {-1, L"4294967295"},        {1223, L"1223"},
                        {INT_MAX, L"2147483647"}, {INT_MIN, L"2147483648"}, {-2, L"4294967294"}};
    for (const auto& row : rows) EXPECT_EQ(formatUnsigned(row.value), row.text) << row.value;
}

}  // namespace
