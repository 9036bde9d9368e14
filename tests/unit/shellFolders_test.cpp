/*
 * Runs the folder lookups against the real shell and checks three things: the form of the paths,
 * the answers when the shell has no folder to give, and the calling thread's COM state afterwards.
 * To choose what the shell answers, one test rewrites a registry value of the current user through
 * a guard object that puts it back at the end of its scope. The COM test works on a thread of its
 * own, because that state belongs to the thread.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <thread>

#include "system/shellFolders.h"
#include "testSupport.h"

namespace {

// INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a missing path would
// pass as a folder without the first test.
bool isFolder(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(ShellFolders, EveryFolderTheProgramAsksForEndsInOneBackslash) {
    const int ids[] = {CSIDL_DESKTOP,           CSIDL_PROGRAMS,      CSIDL_PERSONAL,        CSIDL_COMMON_PROGRAMS,
                       CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PROGRAM_FILES, CSIDL_COMMON_DOCUMENTS};
    for (int id : ids) {
        std::wstring path = getSpecialFolderPath(id);
        // Stops the test before the indexing below: a failed lookup gives a lone backslash, of
        // length 1, for which size() - 2 would wrap around.
        ASSERT_GE(path.size(), 4u) << "csidl " << id;
        EXPECT_EQ(path.back(), L'\\') << narrow(path);
        EXPECT_NE(path[path.size() - 2], L'\\') << narrow(path);
        EXPECT_EQ(path[1], L':') << narrow(path);
        EXPECT_TRUE(isFolder(path)) << narrow(path);
    }
    EXPECT_EQ(getPersonalFolder(), getSpecialFolderPath(CSIDL_PERSONAL));
    EXPECT_EQ(getProgramFilesFolder(), getSpecialFolderPath(CSIDL_PROGRAM_FILES));
    EXPECT_EQ(getCommonDocumentsFolder(), getSpecialFolderPath(CSIDL_COMMON_DOCUMENTS));
    EXPECT_NE(getPersonalFolder(), getCommonDocumentsFolder());
}

// Points the current user's music folder, which nothing in the program uses,
// somewhere else for one scope.
class RedirectedMusicFolder {
public:
    explicit RedirectedMusicFolder(const std::wstring& target) {
        RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
        DWORD size = sizeof saved_;
        hadValue_ = RegQueryValueExW(key_, L"My Music", nullptr, &savedType_, reinterpret_cast<BYTE*>(saved_), &size) ==
                    ERROR_SUCCESS;
        savedSize_ = size;
        // The size is in bytes and counts the terminating zero: "C:\" is (3 + 1) * 2 = 8 bytes.
        RegSetValueExW(key_, L"My Music", 0, REG_SZ, reinterpret_cast<const BYTE*>(target.c_str()),
                       static_cast<DWORD>((target.size() + 1) * sizeof(wchar_t)));
    }
    // The old value goes back with its own type, since the constructor always writes REG_SZ. A
    // value that did not exist is deleted, not left behind empty.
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

TEST(ShellFolders, TrailingBackslashIsAddedOnlyWhenMissing) {
    std::wstring plain = freshTempDir(L"music");
    plain.pop_back();
    struct Row {
        std::wstring location, expected;
    };
    const Row rows[] = {{L"C:\\", L"C:\\"}, {plain, plain + L"\\"}, {plain + L"\\", plain + L"\\"}};
    for (const auto& row : rows) {
        // Destroyed at the end of each pass, so the next row saves the user's own value and not
        // the previous row's location.
        RedirectedMusicFolder redirect(row.location);
        EXPECT_EQ(getSpecialFolderPath(CSIDL_MYMUSIC), row.expected) << "shell folder at " << narrow(row.location);
    }
    removeTree(plain);
}

TEST(ShellFolders, AFolderTheShellCannotSupplyGivesALoneBackslash) {
    EXPECT_EQ(getSpecialFolderPath(0x00FF), L"\\");
}

// The layers above get the folder as it is, or no text at all.
TEST(ShellFolders, ForTheLayersAboveAFolderTheShellCannotSupplyIsNoText) {
    EXPECT_EQ(shellFolderPath(0x00FF), L"");
    for (int csidl : {CSIDL_PERSONAL, CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES})
        EXPECT_EQ(shellFolderPath(csidl), getSpecialFolderPath(csidl)) << csidl;
}

// COM is initialised and uninitialised around each query, balanced by its own
// success: an already initialised apartment (S_FALSE) is left as it was, and
// so is one of the other model (RPC_E_CHANGED_MODE, which must not be undone).
TEST(ShellFolders, LeavesTheThreadsComStateAsItWas) {
    // E_FAIL is none of the expected answers, so an outcome that was never filled in cannot pass.
    struct Outcome {
        HRESULT uninitialisedAfter = E_FAIL, staAfter = E_FAIL, mtaAfter = E_FAIL;
    } out;
    std::thread worker([&out] {
        getSpecialFolderPath(CSIDL_PERSONAL);
        out.uninitialisedAfter = CoInitialize(nullptr);  // S_OK: nothing left initialised
        CoUninitialize();

        CoInitialize(nullptr);
        getSpecialFolderPath(CSIDL_PERSONAL);
        CoUninitialize();
        out.staAfter = CoInitialize(nullptr);  // S_OK: the call took back exactly its own
        CoUninitialize();

        // The second CoInitializeEx adds a count of its own, hence two CoUninitialize calls. Had
        // the lookup undone the thread's apartment, the answer would be S_OK.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        getSpecialFolderPath(CSIDL_PERSONAL);
        out.mtaAfter = CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // S_FALSE: still ours
        CoUninitialize();
        CoUninitialize();
    });
    worker.join();
    EXPECT_EQ(out.uninitialisedAfter, S_OK);
    EXPECT_EQ(out.staAfter, S_OK);
    EXPECT_EQ(out.mtaAfter, S_FALSE);
}

}  // namespace
