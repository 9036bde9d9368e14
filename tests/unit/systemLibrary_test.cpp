// The guard against planted DLLs: how the DLL search is narrowed on each
// kind of Windows, and that system DLLs the program does not import are
// loaded by full path only. Wine's kernel32 has every function that XP and
// Vista lack, so those systems are played through the loader seam, which
// also records every load.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "system/SystemLibrary.h"
#include "system/processSnapshot.h"
#include "playedSeam.h"
#include "testSupport.h"

namespace {

// What kernel32 offers in the played system, and what got called.
struct Played {
    bool hasSetDefault = true;
    BOOL setDefaultResult = TRUE;
    bool hasSetDirectory = true;
    bool hasK32 = true;
    const wchar_t* systemFolder = nullptr;  // null: the real one
    std::vector<std::string> calls;
    std::vector<std::wstring> loads;  // paths handed to LoadLibraryExW
    std::vector<DWORD> loadFlags;
};
Played* played = nullptr;

BOOL WINAPI fakeSetDefault(DWORD flags) {
    played->calls.push_back("SetDefaultDllDirectories " + std::to_string(flags));
    return played->setDefaultResult;
}

BOOL WINAPI fakeSetDirectory(LPCWSTR path) {
    played->calls.push_back(path ? "SetDllDirectoryW \"" + narrow(path) + "\"" : "SetDllDirectoryW null");
    return TRUE;
}

FARPROC WINAPI playedProcAddress(HMODULE module, LPCSTR name) {
    if (reinterpret_cast<ULONG_PTR>(name) > 0xFFFF) {
        if (std::strcmp(name, "SetDefaultDllDirectories") == 0)
            return played->hasSetDefault ? reinterpret_cast<FARPROC>(reinterpret_cast<void*>(fakeSetDefault)) : nullptr;
        if (std::strcmp(name, "SetDllDirectoryW") == 0)
            return played->hasSetDirectory ? reinterpret_cast<FARPROC>(reinterpret_cast<void*>(fakeSetDirectory))
                                           : nullptr;
        if (std::strcmp(name, "K32GetProcessImageFileNameW") == 0 && !played->hasK32) return nullptr;
    }
    return GetProcAddress(module, name);
}

HMODULE WINAPI recordingLoad(LPCWSTR path, HANDLE reserved, DWORD flags) {
    played->loads.push_back(path);
    played->loadFlags.push_back(flags);
    return LoadLibraryExW(path, reserved, flags);
}

UINT WINAPI playedSystemDirectory(LPWSTR buffer, UINT size) {
    if (!played->systemFolder) return GetSystemDirectoryW(buffer, size);
    UINT length = static_cast<UINT>(wcslen(played->systemFolder));
    if (length == 0 || length >= size) return length;  // the platform's "too small": the size it needs
    wcscpy(buffer, played->systemFolder);
    return length;
}

class SystemLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        played = &state;
        dllLoadApi.getProcAddress = playedProcAddress;
        dllLoadApi.loadLibraryEx = recordingLoad;
        dllLoadApi.getSystemDirectory = playedSystemDirectory;
    }
    void TearDown() override { played = nullptr; }
    PlayedSeam<DllLoadApi> seam_{dllLoadApi};
    static std::wstring realSystemFolder() {
        wchar_t folder[MAX_PATH] = {};
        GetSystemDirectoryW(folder, MAX_PATH);
        return folder;
    }
    Played state;
};

struct SearchCase {
    const char* system;
    bool hasSetDefault;
    BOOL setDefaultResult;
    bool hasSetDirectory;
    DllSearch expected;
    std::vector<std::string> calls;
};

TEST_F(SystemLibrary, NarrowsTheSearchAsFarAsTheSystemAllows) {
    const SearchCase cases[] = {
        {"Windows 8 on, or 7/Vista with the update", true, TRUE, true, DllSearch::systemFolderOnly,
         {"SetDefaultDllDirectories 2048"}},
        {"the update present but refusing", true, FALSE, true, DllSearch::currentFolderRemoved,
         {"SetDefaultDllDirectories 2048", "SetDllDirectoryW \"\""}},
        {"XP SP3, Vista or 7 without the update", false, TRUE, true, DllSearch::currentFolderRemoved,
         {"SetDllDirectoryW \"\""}},
        {"XP before SP1", false, TRUE, false, DllSearch::unchanged, {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.system);
        state = Played{};
        state.hasSetDefault = c.hasSetDefault;
        state.setDefaultResult = c.setDefaultResult;
        state.hasSetDirectory = c.hasSetDirectory;
        EXPECT_EQ(restrictDllSearch(), c.expected);
        EXPECT_EQ(state.calls, c.calls);
    }
}

// Without SetDefaultDllDirectories the program's folder stays in the search,
// and the shell, the common dialogs and the theming load their helpers by
// bare name: those helpers are loaded first, by full path in the system
// folder, so that a later load by name finds them loaded. (The common
// controls come from the side-by-side store that the manifest names.)
TEST_F(SystemLibrary, PreloadsTheHelpersByFullPathWhereTheSearchKeepsTheProgramFolder) {
    const std::vector<std::wstring> helpers = {
        L"psapi.dll",    L"version.dll",  L"uxtheme.dll",  L"dwmapi.dll",   L"cryptbase.dll", L"profapi.dll",
        L"userenv.dll",  L"propsys.dll",  L"shfolder.dll", L"winmm.dll",    L"msimg32.dll",   L"oleacc.dll",
        L"secur32.dll",  L"sspicli.dll",  L"ntmarta.dll",  L"apphelp.dll",  L"netapi32.dll",  L"mpr.dll",
        L"linkinfo.dll", L"imm32.dll",    L"msctf.dll",    L"setupapi.dll", L"wintrust.dll",  L"crypt32.dll",
        L"riched20.dll", L"shlwapi.dll",  L"usp10.dll",    L"windowscodecs.dll",
    };
    const struct {
        const char* system;
        bool hasSetDefault;
        BOOL setDefaultResult;
        bool preloads;
    } cases[] = {
        {"Windows 8 on, or 7/Vista with the update", true, TRUE, false},
        {"the update present but refusing", true, FALSE, true},
        {"XP SP3, Vista or 7 without the update", false, TRUE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        state = Played{};
        state.hasSetDefault = c.hasSetDefault;
        state.setDefaultResult = c.setDefaultResult;
        state.systemFolder = L"Q:\\played\\system32";
        restrictDllSearch();
        std::vector<std::wstring> expected;
        if (c.preloads)
            for (const std::wstring& name : helpers) expected.push_back(L"Q:\\played\\system32\\" + name);
        EXPECT_EQ(state.loads, expected);
        for (DWORD flags : state.loadFlags) EXPECT_EQ(flags, static_cast<DWORD>(LOAD_WITH_ALTERED_SEARCH_PATH));
        // The search is still narrowed as far as the system allows.
        if (c.preloads) EXPECT_EQ(state.calls.back(), "SetDllDirectoryW \"\"");
    }
}

struct PathCase {
    const char* what;
    const wchar_t* systemFolder;  // null: the real one
    std::wstring expected;
};

const std::wstring kTooLong = L"C:\\" + std::wstring(MAX_PATH, L'x');

TEST_F(SystemLibrary, LoadsByFullPathInTheSystemFolderOrNotAtAll) {
    const PathCase cases[] = {
        {"the system folder", nullptr, realSystemFolder() + L"\\psapi.dll"},
        {"a folder given with its backslash", L"C:\\", L"C:\\psapi.dll"},
        {"no system folder", L"", L""},
        {"a system folder longer than MAX_PATH", kTooLong.c_str(), L""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.what);
        state = Played{};
        state.systemFolder = c.systemFolder;
        EXPECT_EQ(narrow(systemLibraryPath(L"psapi.dll")), narrow(c.expected));
        UniqueModule module = loadSystemLibrary(L"psapi.dll");
        if (c.expected.empty()) {
            // Never a fallback to the bare name, which would search beside the exe.
            EXPECT_TRUE(state.loads.empty());
            EXPECT_FALSE(module);
        } else {
            ASSERT_EQ(state.loads.size(), 1u);
            EXPECT_EQ(narrow(state.loads[0]), narrow(c.expected));
            EXPECT_EQ(state.loadFlags[0], static_cast<DWORD>(LOAD_WITH_ALTERED_SEARCH_PATH));
        }
    }
}

TEST_F(SystemLibrary, TheLoadedDllIsFreedWithItsOwner) {
    // A DLL that nothing else in this process holds, so its presence shows
    // the owner's reference alone.
    ASSERT_EQ(GetModuleHandleW(L"mscms.dll"), nullptr);
    {
        UniqueModule module = loadSystemLibrary(L"mscms.dll");
        ASSERT_TRUE(module);
        EXPECT_EQ(GetModuleHandleW(L"mscms.dll"), module.get());
        UniqueModule moved(std::move(module));
        EXPECT_FALSE(module);
        EXPECT_TRUE(moved);
    }
    EXPECT_EQ(GetModuleHandleW(L"mscms.dll"), nullptr);
}

// Image paths of the process snapshot where kernel32 lacks the K32 name (XP,
// Vista): psapi from the system folder by its full path gives the same paths.
TEST_F(SystemLibrary, ProcessImagePathsWithoutTheKernel32Name) {
    TProcInfo info;
    const std::wstring withK32 = info.getProcessImageName(GetCurrentProcessId());
    ASSERT_FALSE(withK32.empty());
    EXPECT_TRUE(state.loads.empty()) << "kernel32's own function needs no DLL";

    state.hasK32 = false;
    EXPECT_EQ(narrow(info.getProcessImageName(GetCurrentProcessId())), narrow(withK32));
    ASSERT_EQ(state.loads.size(), 1u);
    EXPECT_EQ(narrow(state.loads[0]), narrow(realSystemFolder() + L"\\psapi.dll"));

    std::vector<std::wstring> list;
    state.loads.clear();
    ASSERT_TRUE(info.getProcessList(list));
    EXPECT_NE(std::find(list.begin(), list.end(), withK32), list.end());
    EXPECT_EQ(state.loads.size(), 1u) << "one load for the whole walk";
}

// Neither kernel32 nor psapi: every process counts as unreadable, which the
// callers already handle; nothing is loaded by a bare name instead.
TEST_F(SystemLibrary, NoImagePathsWhenPsapiCannotBeLoaded) {
    state.hasK32 = false;
    state.systemFolder = L"";
    TProcInfo info;
    EXPECT_EQ(narrow(info.getProcessImageName(GetCurrentProcessId())), "");
    std::vector<std::wstring> list;
    EXPECT_TRUE(info.getProcessList(list));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(state.loads.empty());
}

}  // namespace
