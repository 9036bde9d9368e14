// The guard against a second setup program: what counts as "another setup
// runs", and where an elevated run takes its guard so that a limited user
// cannot stop it. Wine's token is always elevated and a test cannot make a
// private namespace bounded to the Administrators and then be a limited
// user, so the token and the namespace functions are played; the mutexes,
// events and semaphores are real, under names of this test process's own.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/singleInstance.h"
#include "playedSeam.h"
#include "testSupport.h"

namespace {

const std::wstring kSuffix = std::to_wstring(GetCurrentProcessId());
// The guard's two names as this test makes them real.
const std::wstring kGlobal = L"Local\\arvex-guard-test-global-" + kSuffix;
const std::wstring kInNamespace = L"Local\\arvex-guard-test-namespace-" + kSuffix;

struct Played {
    bool elevated = false;
    bool namespaces = true;  // the system has private namespaces (Vista on)
    int namespaceHandles = 0;  // open handles to the namespace, across all guards
    std::vector<std::wstring> calls;
    bool boundaryHoldsAdministrators = false;
    std::wstring namespaceRights;
};
Played played;

bool playedElevated() { return played.elevated; }

HANDLE WINAPI mappedCreateMutex(LPSECURITY_ATTRIBUTES attributes, BOOL owner, LPCWSTR name) {
    std::wstring real = name;
    if (real == setupGuardName) {
        real = kGlobal;
    } else if (real == setupNamespaceMutexName) {
        // Inside the namespace only while this process has it open.
        if (played.namespaceHandles == 0) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return nullptr;
        }
        real = kInNamespace;
    }
    return CreateMutexW(attributes, owner, real.c_str());
}

HANDLE fakeBoundary() { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x5150)); }

HANDLE WINAPI playedCreateBoundary(LPCWSTR name, ULONG) {
    played.calls.push_back(L"boundary " + std::wstring(name));
    played.boundaryHoldsAdministrators = false;
    return fakeBoundary();
}
BOOL WINAPI playedAddSid(HANDLE* boundary, PSID sid) {
    if (*boundary != fakeBoundary()) return FALSE;
    played.boundaryHoldsAdministrators = IsWellKnownSid(sid, WinBuiltinAdministratorsSid) != FALSE;
    return TRUE;
}
VOID WINAPI playedDeleteBoundary(HANDLE boundary) {
    played.calls.push_back(boundary == fakeBoundary() ? L"boundary deleted" : L"other deleted");
}
// A namespace handle is an event of no name here.
HANDLE WINAPI playedCreateNamespace(LPSECURITY_ATTRIBUTES attributes, LPVOID, LPCWSTR alias) {
    played.calls.push_back(L"create " + std::wstring(alias));
    LPWSTR text = nullptr;
    if (attributes && ConvertSecurityDescriptorToStringSecurityDescriptorW(
                          attributes->lpSecurityDescriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        played.namespaceRights = text;
        LocalFree(text);
    }
    if (played.namespaceHandles > 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return nullptr;
    }
    ++played.namespaceHandles;
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}
HANDLE WINAPI playedOpenNamespace(LPVOID, LPCWSTR alias) {
    played.calls.push_back(L"open " + std::wstring(alias));
    if (played.namespaceHandles == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    ++played.namespaceHandles;
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}
BOOLEAN WINAPI playedCloseNamespace(HANDLE handle, ULONG) {
    --played.namespaceHandles;
    return CloseHandle(handle) != FALSE;
}

HANDLE WINAPI failingCreateNamespace(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}
HANDLE WINAPI failingOpenNamespace(LPVOID, LPCWSTR) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
}

std::wstring spelled(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return L"(bad test text)";
    LPWSTR text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                         &text, nullptr);
    std::wstring out = text ? text : L"";
    LocalFree(text);
    LocalFree(descriptor);
    return out;
}

const SetupGuardApi kPlayedGuard = {
    .elevated = playedElevated,
    .createMutex = mappedCreateMutex,
    .createBoundaryDescriptor = playedCreateBoundary,
    .addSidToBoundaryDescriptor = playedAddSid,
    .deleteBoundaryDescriptor = playedDeleteBoundary,
    .createPrivateNamespace = playedCreateNamespace,
    .openPrivateNamespace = playedOpenNamespace,
    .closePrivateNamespace = playedCloseNamespace,
};

class SetupGuard : public ::testing::Test {
protected:
    void SetUp() override { played = Played{}; }
    // XP: kernel32 has none of the namespace functions.
    static void withoutNamespaces() {
        setupGuardApi = SetupGuardApi{};
        setupGuardApi.elevated = playedElevated;
        setupGuardApi.createMutex = mappedCreateMutex;
    }
    PlayedSeam<SetupGuardApi> seam_{setupGuardApi, kPlayedGuard};
};

// What another process may have made under the guard's global name.
struct Planted {
    const char* what;
    HANDLE (*make)(const wchar_t* name);
};
const Planted kPlanted[] = {
    {"a mutex", [](const wchar_t* name) { return CreateMutexW(nullptr, FALSE, name); }},
    {"an event", [](const wchar_t* name) { return CreateEventW(nullptr, TRUE, FALSE, name); }},
    {"a semaphore", [](const wchar_t* name) { return CreateSemaphoreW(nullptr, 0, 1, name); }},
};

// Without elevation (and on XP, elevated or not) the global name decides:
// any object of that name means another setup runs, whatever its kind.
TEST_F(SetupGuard, AnyObjectOfTheGlobalNameStopsARunThatHasNoNamespace) {
    for (const bool xp : {false, true}) {
        SetUp();
        if (xp) {
            withoutNamespaces();
            played.elevated = true;
        }
        for (const Planted& p : kPlanted) {
            SCOPED_TRACE(std::string(xp ? "XP, elevated: " : "not elevated: ") + p.what);
            HANDLE planted = p.make(kGlobal.c_str());
            ASSERT_TRUE(planted);
            TSetupGuard guard;
            EXPECT_FALSE(guard.take());
            CloseHandle(planted);
        }
        TSetupGuard first, second;
        EXPECT_TRUE(first.take());
        EXPECT_FALSE(second.take());
    }
}

// Elevated, where the system has private namespaces: the guard lives in one
// bounded to the Administrators, open to them and SYSTEM only, so nothing
// that a limited user made under the global name stops the run; a second
// elevated setup is stopped by the first, and a setup without elevation by
// the global mutex that the elevated one holds as well.
TEST_F(SetupGuard, AnElevatedRunTakesItsGuardInTheAdministratorsNamespace) {
    for (const Planted& p : kPlanted) {
        SCOPED_TRACE(std::string("a limited user's ") + p.what);
        played = Played{};
        played.elevated = true;
        HANDLE planted = p.make(kGlobal.c_str());
        ASSERT_TRUE(planted);
        {
            TSetupGuard guard;
            EXPECT_TRUE(guard.take());
            EXPECT_TRUE(played.boundaryHoldsAdministrators);
            EXPECT_EQ(played.namespaceRights, spelled(L"D:(A;;GA;;;BA)(A;;GA;;;SY)"));
            EXPECT_EQ(played.calls, (std::vector<std::wstring>{L"boundary PelkoITSolutions.ArvexSetup",
                                                               L"create PelkoITSolutions.ArvexSetup",
                                                               L"boundary deleted"}));
            TSetupGuard secondElevated;
            EXPECT_FALSE(secondElevated.take());
            EXPECT_EQ(played.calls.back(), L"boundary deleted");
            EXPECT_NE(std::find(played.calls.begin(), played.calls.end(), L"open PelkoITSolutions.ArvexSetup"),
                      played.calls.end())
                << "the second opens the first one's namespace";
        }
        EXPECT_EQ(played.namespaceHandles, 0) << "each guard closes its namespace";
        CloseHandle(planted);
    }

    played = Played{};
    played.elevated = true;
    TSetupGuard elevatedRun;
    ASSERT_TRUE(elevatedRun.take());
    played.elevated = false;
    TSetupGuard limitedRun;
    EXPECT_FALSE(limitedRun.take());
}

// A namespace that cannot be made (the calls fail) leaves the elevated run
// with the global name, as on XP.
TEST_F(SetupGuard, WithoutANamespaceAnElevatedRunFallsBackToTheGlobalName) {
    played.elevated = true;
    setupGuardApi.createPrivateNamespace = failingCreateNamespace;
    setupGuardApi.openPrivateNamespace = failingOpenNamespace;
    HANDLE planted = CreateEventW(nullptr, TRUE, FALSE, kGlobal.c_str());
    TSetupGuard guard;
    EXPECT_FALSE(guard.take());
    CloseHandle(planted);
    TSetupGuard again;
    EXPECT_TRUE(again.take());
}

}  // namespace
